"""Sound synthesis for the game (see __main__.py)."""
