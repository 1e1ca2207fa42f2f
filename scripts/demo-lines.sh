# How the demos speak to the helper (once `helper_in` and `helper_out` name the
# descriptors of its standard input and output) and to test clients started one per
# window (NAME_in and NAME_out).

send() {
  printf '> %s\n' "$1"
  echo "$1" >&"$helper_in"
}
# Prints the helper's lines until one contains PATTERN; gives up after a quiet spell
# (the second argument, else $expect_seconds, else 5 seconds).
expect() {
  local pattern=$1 line=""
  while read -r -t "${2:-${expect_seconds:-5}}" line <&"$helper_out"; do
    printf '< %s\n' "$line"
    [[ $line == *"$pattern"* ]] && return 0
  done
  echo "# (nothing with $pattern came)"
}
# Prints whatever the helper says until it has been quiet for SECONDS.
drain() {
  local line=""
  while read -r -t "$1" line <&"$helper_out"; do printf '< %s\n' "$line"; done
}
# The opening of every demo: the hello line, then ping, displays and snapshot.
converse_opening() {
  expect '"hello"'
  drain 0.5
  send '{"type":"ping","id":1}'
  expect '"pong"'
  send '{"type":"displays","id":2}'
  expect '"displays"'
  send '{"type":"snapshot","id":3}'
  expect '"snapshot"'
}
# Sends a command to the client NAME and reports an answer that is not "ok":
# client_command NAME COMMAND...
client_command() {
  local name=$1 answer="" in out
  shift
  in=${name}_in out=${name}_out
  echo "$*" >&"${!in}"
  read -r -t 10 answer <&"${!out}" || true
  [[ $answer == ok* ]] || echo "# (the client said \"${answer:-nothing}\" to \"$*\")"
}
