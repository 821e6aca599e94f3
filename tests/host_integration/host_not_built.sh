#!/bin/sh
# Fails the integration tests of a frame server that scripts/build-hosts has
# not built, saying why and showing the end of its build log.
#   host_not_built.sh NAME ARCHIVE HOSTS_DIR
name=$1 archive=$2 hosts=$3
if [ -f "$hosts/$name/.complete" ]; then
  echo "$name in $hosts/$name was built after this tree was configured, or not from $archive:"
  echo "run bash scripts/build-hosts, then configure the tree again."
else
  echo "$name is not built in $hosts/$name: run bash scripts/build-hosts, then configure the tree again."
fi
if [ -f "$hosts/$name.log" ]; then
  echo "The end of $hosts/$name.log:"
  tail -n 30 "$hosts/$name.log"
else
  echo "There is no build log ($hosts/$name.log): build-hosts has not tried to build it."
fi
exit 1
