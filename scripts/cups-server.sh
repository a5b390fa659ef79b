#!/bin/bash
# cups-server.sh start|stop — a CUPS scheduler for the tests, without systemd.
# start: installs a "capture:" backend (raw jobs to file: devices are silently
#        dropped by CUPS; the bytes appear under the file's name only once
#        complete), starts cupsd in the foreground as a background job
#        (PID in $STATE/cupsd.pid), waits until it answers, and (re)creates the
#        raw queue PROBE_RAW whose job bytes land in $STATE/raw.prn.
set -euo pipefail
STATE=${CUPS_TEST_STATE:-/tmp/pelprint-cups}
cmd=${1:-start}
if [ "$cmd" = stop ]; then
  [ -f "$STATE/cupsd.pid" ] || exit 0
  pid=$(cat "$STATE/cupsd.pid"); kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 250); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  rm -f "$STATE/cupsd.pid"; exit 0
fi
mkdir -p "$STATE" && chmod 1777 "$STATE"
# The backend also writes the job's title and copies (its arguments 3 and 4)
# to the capture file's name plus ".job", so tests can check them.
cat >/usr/lib/cups/backend/capture <<'EOB'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'file capture "Unknown" "Capture job bytes to a file"'; exit 0; fi
out="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
printf 'title=%s\ncopies=%s\n' "$3" "$4" > "$out.job"
mv "$out.part" "$out"
EOB
chmod 0700 /usr/lib/cups/backend/capture
if lpstat -r 2>/dev/null | grep -q 'is running'; then
  echo "cupsd already running"
else
  /usr/sbin/cupsd -f >"$STATE/cupsd.out" 2>&1 &
  echo $! >"$STATE/cupsd.pid"
  for _ in $(seq 1 250); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.02; done
  lpstat -r | grep -q 'is running' || { echo "cupsd did not start" >&2; cat "$STATE/cupsd.out" >&2; exit 1; }
fi
lpadmin -x PROBE_RAW 2>/dev/null || true
lpadmin -p PROBE_RAW -E -v "capture:$STATE/raw.prn" -m raw -D "raw bytes captured to a file" 2>&1 | grep -v deprecated || true
lpadmin -d PROBE_RAW
echo "cupsd ready with queue PROBE_RAW -> $STATE/raw.prn"
