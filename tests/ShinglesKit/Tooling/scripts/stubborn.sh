# Ignores SIGTERM, and so does the grandchild it starts.
trap '' TERM
sleep 300 &
echo "grandchild $!"
wait
wait
