# Writes its first argument with printf's escapes (\n, \r, \xHH) and exits with
# the second (0 when absent).
printf '%b' "$1"
exit "${2:-0}"
