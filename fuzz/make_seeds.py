#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the shipped files, the
test fixtures and sample records read off the record definitions, and a dictionary per target
(fuzz/dict/). Run again after a record, format or asset changes; the output is committed."""
import hashlib
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
DICTS = os.path.join(ROOT, "fuzz", "dict")
SEP = b"\n\x1e\n"  # fuzz_support.h kSeparator

# The record types in the order of records_fuzz.cpp's tuple.
RECORDS = ["UserData", "RewardsData", "PlayerCustomData", "LevelInfo", "Levels", "PlayerData", "BuyPackData",
           "InAppData", "BannerAdsConfig", "RewardedAdsConfig", "InterstitialAdsConfig", "OpenAdsConfig",
           "AdsConfig", "AttributionData", "MediaSourceAttributionData", "AwsConfig", "UserNotifConfig",
           "AppConfig", "UserNotifData", "UserNotifContent", "UserNotifReceiveData", "Reward", "DayTask",
           "BonusData", "AuthRequest", "AuthResponse", "UpdatePlayerRequest", "RevokeAccountRequest",
           "MiscResponseData"]


def read(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return f.read()


def write(target, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def record_fields():
    """Field name and C++ type of every record, read from state/app_default.h."""
    text = read("src/state/app_default.h").decode()
    fields = {}
    for m in re.finditer(r"struct (\w+) \{(.*?)\n\};", text, re.S):
        body = m.group(2)
        fields[m.group(1)] = re.findall(r"^\s+([\w:<>]+) (\w+)(?: = [^;]*)?;", body, re.M)
    return fields


def sample(cpp_type, fields, depth=0):
    opt = re.match(r"std::optional<(\w+)>", cpp_type)
    vec = re.match(r"std::vector<(\w+)>", cpp_type)
    if opt:
        return sample(opt.group(1), fields, depth)
    if vec:
        return [sample(vec.group(1), fields, depth + 1)]
    if cpp_type == "std::string":
        return "1"
    if cpp_type == "bool":
        return True
    if cpp_type == "float":
        return 0.99
    if cpp_type in ("int32_t", "int64_t", "uint64_t"):
        return 3
    if cpp_type in fields:
        return {name: sample(t, fields, depth + 1) for t, name in fields[cpp_type]}
    raise SystemExit("no sample for " + cpp_type)


def cipher(plain):
    """The game's cipher with the deployment's key and IV (openssl's command line)."""
    dep = json.loads(read("config/deployment.json"))
    key = dep["cipher_key"].encode().hex()
    iv = dep["cipher_iv"].encode().hex()
    out = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key, "-iv", iv, "-base64", "-A"], input=plain,
                         capture_output=True, check=True)
    return out.stdout.strip()


def records_seeds(fields):
    shipped = {
        "AppConfig": ["assets/StreamingAssets/config_app.json", "tests/data/state/config_app.json"],
        "AwsConfig": ["assets/StreamingAssets/config_aws_prod.json", "assets/StreamingAssets/config_aws_qa.json"],
        "UserNotifContent": ["assets/StreamingAssets/notification_message.json"],
    }
    for i, name in enumerate(RECORDS):
        body = json.dumps(sample(name, fields)).encode()
        for mode in (i, i + 128):
            write("records", bytes([mode]) + body)
        write("records", bytes([i]) + b"{}")
        for path in shipped.get(name, []):
            write("records", bytes([i]) + read(path))
    # Levels echoed by the server as JSON text inside the player record.
    levels = json.dumps({"all_levels": [{"level": 1, "stars": 3}, {"level": 2, "stars": 1}]})
    write("records", bytes([RECORDS.index("PlayerData")]) + json.dumps({"levels_data": levels, "coins": 10}).encode())
    return fields


def store_seeds(fields):
    user = json.dumps(sample("UserData", fields)).encode()
    levels = json.dumps({"all_levels": [{"level": 2, "stars": 2}, {"level": 1, "stars": 3}, {"level": 1, "stars": 9}]})
    bonus = json.dumps(sample("BonusData", fields)).encode()
    app = read("assets/StreamingAssets/config_app.json")
    ads = json.dumps(sample("AdsConfig", fields)).encode()
    arrear = json.dumps({"coins": 150, "hint_count": 1}).encode()
    pieces = [user, levels.encode(), bonus, app, ads, arrear]
    write("store", bytes([0x3F]) + SEP.join(pieces))
    write("store", bytes([0x3F]) + SEP.join(pieces[:2]))
    # Stored as the game stores them: already enciphered, kept raw by the harness.
    write("store", bytes([0x00]) + SEP.join(cipher(p) for p in pieces))
    write("store", bytes([0x80]) + SEP.join([b"", cipher(levels.encode())]))
    write("store", bytes([0x00]) + b"not base64" + SEP + b"AAAAAAAAAAAAAAAAAAAAAA==")


def cipher_seeds():
    for plain in [b"", b"{\"coins\":100}", b"0123456789abcdef", "José ñ 漢字".encode(), b"\xff\xfe broken"]:
        write("cipher", bytes([1]) + plain)
        write("cipher", bytes([0]) + cipher(plain))
    write("cipher", bytes([2]) + b"QUJD")
    write("cipher", bytes([2]) + b"QQ==")
    write("cipher", bytes([3, 32, 16]) + b"K" * 32 + b"I" * 16 + cipher(b"{}"))


def level_seeds():
    folder = os.path.join(ROOT, "tests", "data", "levels")
    for name in sorted(os.listdir(folder)):
        write("level_template", bytes([7]) + read(os.path.join("tests", "data", "levels", name)))
    for n in (1, 2, 3, 5, 12, 30, 100, 250, 501, 1000, 1500, 2000, 2730):
        write("level_template", bytes([n % 256]) + read(f"assets/Resources/Prefabs/Levels/Level{n}.json"))


def l10n_seeds():
    folder = os.path.join(ROOT, "assets", "Resources", "Localization")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        data = read(os.path.join("assets", "Resources", "Localization", name))
        if name == "locales.json":
            write("l10n", bytes([3]) + data)
            continue
        write("l10n", bytes([0]) + data)
        if name in ("en.json", "th.json", "ja.json", "ru.json"):
            write("l10n", bytes([1]) + data)
    good = os.path.join(ROOT, "tests", "data", "l10n")
    for dirpath, _, files in os.walk(good):
        for name in sorted(files):
            write("l10n", bytes([0]) + read(os.path.relpath(os.path.join(dirpath, name), ROOT)))
    write("l10n", bytes([1]) + "Level {0} <color=#ff0000>done</color> {{1}} ไทย 漢字 😀".encode())


def clip_seeds():
    folder = os.path.join(ROOT, "assets", "Resources", "Animations")
    for sub in sorted(os.listdir(folder)):
        for name in sorted(os.listdir(os.path.join(folder, sub))):
            if name.endswith(".json"):
                write("clip", read(os.path.join("assets", "Resources", "Animations", sub, name)))


    small = {"format": "qvclip", "version": 1, "name": "s", "size": [10, 10],
             "parts": [{"name": "root"}, {"name": "p", "parent": "root", "image": "i", "alpha": 0.5}],
             "tracks": [{"part": "p", "property": "position",
                         "keys": [{"time": 0, "value": [0, 0], "ease": "out_back"}, {"time": 1, "value": [5, 1]}]},
                        {"part": "p", "property": "image", "keys": [{"time": 0.5, "value": "j"}]}],
             "sequences": [{"name": "idle", "start": 0, "end": 1, "loop": True}],
             "boxes": [{"name": "b", "part": "p", "rect": [0, 0, 2, 2]}]}
    write("clip", json.dumps(small).encode())


def script_seeds():
    lines = [b"wait 0.5", b"frames 10", b"tap btnPlay", b"tap-tile 3", b"pointer down 100 200", b"pointer up 1 2",
             b"background", b"foreground", b"network off", b"network on", b"clock +3600", b"clock -60",
             b"dump out.json", b"screenshot shot.png", b"quit", b"# a comment", b""]
    write("script", b"\n".join(lines) + b"\n")
    for line in lines:
        write("script", line)
    write("script", b"wait 1e400\r\nframes -1\n")


def server_seeds(fields):
    import urllib.parse
    auth = sample("AuthRequest", fields)
    auth.update({"player_id": "p1", "coins": "120", "level": 4, "device_id": "d1",
                 "levels_data": json.dumps({"all_levels": [{"level": 1, "stars": 3}]})})
    update = {"player_id": "p1", "column_name": "coins", "column_value": "150", "json_data": "",
              "action": "SingleReplace"}
    levels = {"player_id": "p1", "column_name": "levels_data", "action": "SingleReplace",
              "column_value": json.dumps({"all_levels": [{"level": 2, "stars": 1}]}), "json_data": ""}
    revoke = sample("RevokeAccountRequest", fields)
    revoke.update({"player_id": "p1", "coins": "150"})
    reqs = [bytes([0]) + json.dumps(auth).encode(), bytes([1]) + json.dumps(update).encode(),
            bytes([1]) + json.dumps(levels).encode(), bytes([2]) + json.dumps(revoke).encode()]
    write("server", bytes([0]) + SEP.join(reqs))
    write("server", bytes([0]) + reqs[0])
    form = b"encrypted_data=" + urllib.parse.quote(cipher(json.dumps(auth).encode()), safe="").encode()
    write("server", bytes([0x01]) + bytes([0]) + form)
    write("server", bytes([0x03]) + bytes([0]) + b"a=1&encrypted_data=%zz" + SEP + bytes([3]) + b"encrypted_data=")


def services_seeds():
    aws = json.loads(read("assets/StreamingAssets/config_aws_prod.json"))
    aws["ServerBaseUrl"] = "@SERVER@"
    config = json.dumps(aws).encode()
    pd = {"player_id": "p1", "level": 5, "coins": 900, "undo_count": 2, "hint_count": 1, "shuffle_count": 0,
          "session_count": 4, "country_code": "DE", "levels_data": json.dumps({"all_levels": [{"level": 1, "stars": 3}]}),
          "arrear": {"coins": 50, "hint_count": 1}}
    auth = {"player_data": pd, "can_sync_player_data": True, "service_url": "player/auth",
            "config_data": json.loads(read("assets/StreamingAssets/config_app.json")),
            "ads_config_data": {"mediation": "MAX", "banner": {"unlock_level": 2}}}
    other = dict(pd, player_id="p2")
    update = {"status_code": 200, "service_url": "player/update", "action": "SingleReplace"}
    revoke = {"status_code": 200, "service_url": "player/account/revoke"}
    answers = [json.dumps(x).encode() for x in (auth, update, revoke)]
    for level_bits in (0x00, 0x10, 0x20, 0x30):
        write("services", bytes([0x07 | level_bits]) + SEP.join([config] + answers))
    write("services", bytes([0x17]) + SEP.join([config, json.dumps(dict(auth, player_data=other)).encode()] + answers[1:]))
    write("services", bytes([0x10]) + SEP.join([b"<html>", b"{}", b"", b"not json"]))
    write("services", bytes([0x20]) + SEP.join([config, b'{"encrypted_data":"QQ=="}', b'{"encrypted_data":5}', b"[]"]))


def notifications_seeds():
    app = read("assets/StreamingAssets/config_app.json")
    texts = read("assets/StreamingAssets/notification_message.json")
    for payload in (b'{"identifier":"QV_Hourly_1","type":"Hourly","coins":"250"}', b'{"coins":"99999999999"}', b""):
        write("notifications", bytes([0]) + SEP.join([app, texts, payload]))
    write("notifications", bytes([0]) + SEP.join([b'{"local_hourly_notification":{"frequency":"999","gap":-5}}',
                                                  texts, b'{"coins":"-3"}']))


def dictionary(name, words):
    os.makedirs(DICTS, exist_ok=True)
    with open(os.path.join(DICTS, name + ".dict"), "w") as f:
        for w in sorted(set(words)):
            f.write('"' + w.replace("\\", "\\\\").replace('"', '\\"') + '"\n')


def main():
    fields = record_fields()
    missing = [r for r in RECORDS if r not in fields]
    if missing:
        raise SystemExit("records not found in app_default.h: " + ", ".join(missing))
    records_seeds(fields)
    store_seeds(fields)
    cipher_seeds()
    level_seeds()
    l10n_seeds()
    clip_seeds()
    script_seeds()
    server_seeds(fields)
    services_seeds()
    notifications_seeds()
    keys = [name for fl in fields.values() for _, name in fl]
    dictionary("records", keys + ['{"', '":', '[]', 'null', 'true', '-1', '1e999', '4294967296', '1e-45'])
    dictionary("store", keys)
    dictionary("services", keys + ["encrypted_data", "player/auth", "player/update", "player/account/revoke",
                                   "service_url", "@SERVER@", "https://", "status_code"])
    dictionary("server", keys + ["SingleReplace", "MultiReplace", "encrypted_data=", "%2B", "%3D", "levels_data",
                                 "all_levels"])
    dictionary("level_template", ["format", "level", "shape", "kinds", "stars", "timeA", "thresholds", "floors",
                                  "origin", "offset", "rows", "XXX", "..."])
    clip = read("assets/Resources/Animations/loader/loader_SkeletonData.json").decode()
    dictionary("clip", re.findall(r'"(\w+)"\s*:', clip) + ["qvclip", "linear", "step", "in_quad", "out_bounce",
                                                           "in_out_back", "position", "scale", "rotation", "alpha",
                                                           "image"])
    dictionary("script", ["wait ", "frames ", "tap ", "tap-tile ", "pointer ", "down", "up", "move", "background",
                          "foreground", "network ", "on", "off", "clock +", "dump ", "screenshot ", "quit", "#"])
    dictionary("l10n", ["Texts", "{0}", "{1}", "{{", "}}", "<color=", "</color>", "#ff00ff80", "locales", "code",
                        "name"])


if __name__ == "__main__":
    sys.exit(main())
