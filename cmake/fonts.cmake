# Copies the Noto fonts the fifteen languages need from Debian's packages into the build's resources.
set(QV_FONT_SOURCES
  /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
  /usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
  /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf
)
set(_font_outputs "")
foreach(font IN LISTS QV_FONT_SOURCES)
  get_filename_component(_name "${font}" NAME)
  set(_out "${QV_BUILD_RESOURCES_DIR}/Fonts/${_name}")
  if(EXISTS "${font}")
    add_custom_command(OUTPUT "${_out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${QV_BUILD_RESOURCES_DIR}/Fonts"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${font}" "${_out}"
      DEPENDS "${font}" VERBATIM)
    list(APPEND _font_outputs "${_out}")
  else()
    message(WARNING "font ${font} not found; run scripts/setup.sh to install the Noto fonts")
  endif()
endforeach()
add_custom_target(qv_fonts ALL DEPENDS ${_font_outputs})
