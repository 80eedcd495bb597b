#!/bin/sh
# The floors of the program, as its includes show them: a folder may include
# the headers of the folders below it, never of one above, so that no arrow
# runs both ways between two folders, however long the way round:
#
#   app/  ->  screens/  ->  ui/  ->  seating/  ->  store/  ->  platform/
#
# (each may also skip floors downwards). The check reads every
# #include "folder/..." of the program's sources (store/'s engine folders
# count as store/), prints the arrows it found, and fails when they make a
# cycle.
cd "${1:-.}" || exit 2
folders="app ui screens seating store platform"
edges=$(for from in $folders; do
  find "$from" -name '*.cpp' -o -name '*.h' | xargs grep -hoE \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' 2>/dev/null |
    sed -E 's/.*"([a-z_]+)\/.*/\1/' | sort -u | while read -r to; do
      [ "$to" != "$from" ] && case " $folders " in *" $to "*) echo "$from $to" ;; esac
    done
done)
echo "$edges" | sed 's/ / -> /'
# Kahn's algorithm: take away every folder that nothing left includes; a
# cycle is what remains.
echo "$edges" | awk -v folders="$folders" '
  NF == 2 { out[$1] = out[$1] " " $2; indeg[$2]++ }
  END {
    n = split(folders, all, " ")
    for (i = 1; i <= n; i++) if (!(all[i] in indeg)) queue[++tail] = all[i]
    while (head < tail) {
      f = queue[++head]; done++
      m = split(out[f], to, " ")
      for (j = 1; j <= m; j++) if (--indeg[to[j]] == 0) queue[++tail] = to[j]
    }
    if (done < n) {
      printf "the includes make a cycle; folders on it or below it:"
      for (i = 1; i <= n; i++) if (indeg[all[i]] > 0) printf " %s/", all[i]
      printf "\n"
      exit 1
    }
    print "the folders include each other without a cycle"
  }'
