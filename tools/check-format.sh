#!/usr/bin/env bash
# Fails, listing the files, when a C or C++ source of the tree is not laid out
# as .clang-format says. Run `tools/check-format.sh --fix` to format them.
# Only Debian's clang-format 14 is used: other versions lay some code out
# differently, and the tree must have one layout.
set -euo pipefail
# SFX_FORMAT_ROOT checks another tree (the checker's own test uses it).
root="${SFX_FORMAT_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
        formatter="$candidate"; break
    fi
done
if [ -z "$formatter" ]; then
    echo "check-format: clang-format 14 not found; run tools/bootstrap.sh" >&2
    exit 2
fi

# The sources git knows of, or every source below the root outside a build tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard -- '*.c' '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi

if [ "${1:-}" = "--fix" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 "$formatter" -i
    exit 0
fi

# One run over all files; each finding names its file first.
status=0
findings="$(printf '%s\0' "${files[@]}" | xargs -0 "$formatter" --dry-run --Werror 2>&1 >/dev/null)" || status=$?
mapfile -t unformatted < <(printf '%s\n' "$findings" \
    | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ "$status" -ne 0 ] && [ "${#unformatted[@]}" -eq 0 ]; then
    printf 'check-format: %s failed:\n%s\n' "$formatter" "$findings" >&2
    exit 2
fi
if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} file(s) not formatted (tools/check-format.sh --fix formats them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
