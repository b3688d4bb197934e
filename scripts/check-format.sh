#!/usr/bin/env bash
# Checks that every C and C++ file of the project (src/ include/ helper/
# tests/ fuzz/ bench/ sim/) is laid out as .clang-format says: names each line
# that differs and fails; changes nothing. To apply the layout to a file:
# clang-format -i FILE.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

mapfile -d '' files < <(find src include helper tests fuzz bench sim -type f \
  \( -name '*.c' -o -name '*.h' -o -name '*.cc' -o -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C or C++ files found under $here" >&2
  exit 1
fi
if printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" clang-format --style=file --dry-run --Werror; then
  echo "check-format: ${#files[@]} files as .clang-format lays them out"
else
  echo "check-format: files differ from .clang-format's layout (see above)" >&2
  exit 1
fi
