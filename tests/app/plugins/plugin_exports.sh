#!/usr/bin/env bash
# No two plug-ins of the build may export the same symbol: two drivers may name different classes
# alike, and one exported name would make them one class the moment the plug-ins shared a symbol
# scope. Qt's entry points, which every plug-in has, are the exception, and so is the type
# information of function and pointer types (built of Qt's types, the same wherever the compiler
# emits it): no plug-in's own class is among them.
# Usage: plugin_exports.sh PLUGIN...
set -euo pipefail
if (($# < 2)); then
  echo "fewer than two plug-ins given"
  exit 1
fi
table=$(for plugin in "$@"; do
  # The dynamic symbol table's rows: ... binding, visibility, section, name (a type may take two
  # fields). Exported: bound globally, weakly or uniquely, and defined in a section of the plug-in.
  readelf --dyn-syms -W "$plugin" | awk -v p="$(basename "$plugin")" '{
    for (i = 1; i + 3 <= NF; ++i)
      if ($i == "GLOBAL" || $i == "WEAK" || $i == "UNIQUE") {
        if ($(i + 2) != "UND" && $(i + 3) !~ /^qt_plugin_/ && $(i + 3) !~ /^_ZT[IS][FP]/)
          print $(i + 3), p
        break
      }
  }'
done | sort -u)
twice=$(awk '{ print $1 }' <<<"$table" | uniq -d)
if [[ -n $twice ]]; then
  echo "symbols that more than one plug-in exports ($(wc -l <<<"$twice") of them), the first:"
  grep -F -w -f <(head -20 <<<"$twice") <<<"$table"
  exit 1
fi
echo "$# plug-ins, no symbol exported twice"
