# Ends itself by a signal.
echo before
kill -TERM $$
