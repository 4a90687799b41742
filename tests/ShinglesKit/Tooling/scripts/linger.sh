# Run "done" ends at once; any other run starts a grandchild and waits for it,
# and says so when it is told to stop.
if [ "$1" = done ]; then
  echo "finished"
  exit 0
fi
echo "started $1"
trap 'echo "stopping $1"; exit 1' TERM
sleep 300 &
echo "grandchild $!"
wait
