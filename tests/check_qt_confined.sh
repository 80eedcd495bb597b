#!/bin/sh
# The layering of the sources, as far as includes show it:
# - Qt is the toolkit of platform/ alone: no other source of the program may
#   include a Qt header (tests that drive the real window are the exception),
#   nor platform/qt_text.h, platform/'s private header that names Qt types;
# - platform/ knows nothing of the program above it: it includes no header of
#   app/, ui/, screens/, store/ or seating/.
# The build keeps the first rule too: the core library links no Qt.
cd "${1:-.}" || exit 2
status=0
hits=$(grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|platform/qt_)' \
  app/*.* ui/*.* store/*.* store/*/*.* seating/*.* screens/*.* tools/*.* bench/*.* 2>/dev/null)
if [ -n "$hits" ]; then
  echo "Qt headers outside platform/:"; echo "$hits"; status=1
fi
hits=$(grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|ui|screens|store|seating)/' \
  platform/*.* 2>/dev/null)
if [ -n "$hits" ]; then
  echo "platform/ includes headers of the program above it:"; echo "$hits"; status=1
fi
[ "$status" -eq 0 ] && echo "Qt is confined to platform/, and platform/ stands alone"
exit "$status"
