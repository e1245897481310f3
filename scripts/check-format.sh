#!/usr/bin/env bash
# Fails, listing them, when tracked C++ files do not follow .clang-format. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

files=()
while IFS= read -r -d '' f; do
  files+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "no tracked C++ files found" >&2; exit 2; }

bad=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done

if [ ${#bad[@]} -gt 0 ]; then
  echo "These files do not follow .clang-format ($(clang-format --version)):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "First differences:" >&2
  clang-format --dry-run -Werror "${bad[0]}" 2>&1 | head -n 20 >&2 || true
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
