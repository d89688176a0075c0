#!/usr/bin/env bash
# Holds the C++ lines a change touches to .clang-format (layout) and .clang-tidy (identifier
# naming); lines the change leaves alone are not judged, so older code is not reformatted.
# The change is the working tree against SF_LINT_BASE (a commit), by default the first parent
# of HEAD, so in CI it is the last commit. clang-tidy reads build/release/compile_commands.json
# (SF_LINT_BUILD names another build folder); configure or build that preset first.
set -euo pipefail
cd "$(dirname "$0")/.."

base="${SF_LINT_BASE:-HEAD^1}"
build="${SF_LINT_BUILD:-build/release}"
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "lint: no commit $base to compare with; nothing to judge"
  exit 0
fi
for tool in git-clang-format clang-format clang-tidy clang-tidy-diff; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "lint: $tool is missing (Debian packages clang-format and clang-tidy)" >&2
    exit 1
  fi
done

mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.h' '*.cpp')
if [ "${#files[@]}" -eq 0 ]; then
  echo "lint: no C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi
status=0

# Layout: clang-format on the changed lines only.
layout="$(git clang-format --diff --extensions h,cpp "$base" -- "${files[@]}" || true)"
if [ -n "$layout" ] && ! grep -qE '^(no modified files to format|clang-format did not modify any files)$' <<<"$layout"; then
  echo "lint: the changed lines are not laid out as .clang-format says; the fix:"
  echo "$layout"
  status=1
fi

# Naming: clang-tidy's diagnostics on the changed lines. A name that a registration spells as a
# string ("isSell", "getRandom") is authored: the content format uses it as it stands.
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: $build/compile_commands.json is missing; run cmake --preset release first" >&2
  exit 1
fi
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 5 ] && jobs=5
naming="$(git diff -U0 "$base" -- "${files[@]}" |
  clang-tidy-diff -p1 -path "$build" -j"$jobs" -quiet -extra-arg=-Wno-unknown-warning-option 2>/dev/null |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[readability-identifier-naming' || true)"
if [ -n "$naming" ]; then
  authored="$(git grep -hoE '"[A-Za-z_][A-Za-z0-9_]*"' -- '*.h' '*.cpp' | tr -d '"' | sort -u)"
  left=""
  while IFS= read -r line; do
    name="$(sed -E "s/.*invalid case style for [^']*'([^']*)'.*/\1/" <<<"$line")"
    grep -qxF -- "$name" <<<"$authored" || left+="$line"$'\n'
  done <<<"$naming"
  if [ -n "$left" ]; then
    echo "lint: names on the changed lines that do not follow .clang-tidy's naming:"
    printf '%s' "$left"
    status=1
  fi
fi

[ "$status" -eq 0 ] && echo "lint: ${#files[@]} changed C++ file(s) pass"
exit "$status"
