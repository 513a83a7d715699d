#!/bin/sh
# Runs a test program bound by files' permissions even when it runs as
# root: without the two capabilities by which root opens any file. A user
# who is not root is bound by them anyway.
#   honour_permissions.sh PROGRAM [ARGS...]
if [ "$(id -u)" -eq 0 ]; then
  exec setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search "$@"
fi
exec "$@"
