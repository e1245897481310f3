#!/usr/bin/env bash
# Sets everything up, registers the shipped classifiers (ОКВЭД2, ОКПД2, ТН ВЭД ЕАЭС) in the settings store as
# an installer would, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh

data_home="${XDG_DATA_HOME:-$HOME/.local/share}/vorn"
store="${VORN_SETTINGS:-${XDG_CONFIG_HOME:-$HOME/.config}/vorn/registry.ini}"
catalogue="$data_home/Catalog.sqlite"
work="$data_home/work"
mkdir -p "$data_home" "$work" "$(dirname "$store")"

# The program never creates the catalogue database; the installer does.
[ -f "$catalogue" ] || build/vorn-import --new-catalogue "$catalogue"

# Register the product and the shipped classifiers, keeping every other value of the store (Options above all).
python3 - "$store" "$top/data/help/index.html" "$catalogue" "$work" "$top/build/data" "$top/packaging/registry.ini" <<'PY'
import configparser, os, sys, tempfile
store, help_file, catalogue, work, databases, system_file = sys.argv[1:]
wanted = {
    "SOFTWARE\\VORN\\REVO_VI": {"Help": help_file, "Path": catalogue, "Upgrade": work},
    "SOFTWARE\\VORN\\REVO_VI\\OKVED": {"Path": os.path.join(databases, "okved.sqlite")},
    "SOFTWARE\\VORN\\REVO_VI\\OKPD": {"Path": os.path.join(databases, "okpd.sqlite")},
    "SOFTWARE\\VORN\\REVO_VI\\TNVD": {"Path": os.path.join(databases, "tnved.sqlite")},
}
# Each classifier's own values (level names, caption, title) as the package registers them.
shipped = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=(";",))
shipped.optionxform = str
shipped.read(system_file, encoding="utf-8")
for sec in wanted:
    if sec != "SOFTWARE\\VORN\\REVO_VI" and shipped.has_section(sec):
        for key, value in shipped.items(sec):
            if key != "Path":
                wanted[sec][key] = value
lines = open(store, encoding="utf-8").read().splitlines() if os.path.exists(store) else []
out, section, seen = [], None, set()
def flush(sec):
    # Keys still missing at the end of a section go there.
    for key, value in wanted.get(sec, {}).items():
        if (sec, key.lower()) not in seen:
            out.append(f"{key}={value}")
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        if section is not None:
            flush(section)
        section = stripped[1:-1]
        seen.add((section, None))
        out.append(line)
        continue
    if section in wanted and "=" in line:
        key = line.split("=", 1)[0].strip()
        for wkey, value in wanted[section].items():
            if wkey.lower() == key.lower():
                line = f"{wkey}={value}"
                seen.add((section, wkey.lower()))
    out.append(line)
if section is not None:
    flush(section)
for sec in wanted:
    if (sec, None) not in seen:
        out.append(f"[{sec}]")
        flush(sec)
fd, tmp = tempfile.mkstemp(dir=os.path.dirname(store))
with os.fdopen(fd, "w", encoding="utf-8") as f:
    f.write("\n".join(out) + "\n")
os.replace(tmp, store)
PY

export VORN_SETTINGS="$store"
cd "$data_home"   # Error.log is written in the current folder
exec "$top/build/vorn" "$@"
