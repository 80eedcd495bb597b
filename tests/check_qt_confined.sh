#!/bin/sh
# Qt is the toolkit of platform/ alone: no other source of the program may
# include a Qt header. Tests that drive the real window are the exception.
cd "${1:-.}" || exit 2
hits=$(grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' \
  app/*.* store/*.* seating/*.* screens/*.* tools/*.* bench/*.* 2>/dev/null)
if [ -n "$hits" ]; then
  echo "Qt headers outside platform/:"; echo "$hits"; exit 1
fi
echo "Qt is confined to platform/"
