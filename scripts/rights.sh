# Sourced by the set-up scripts. They build, test and start the program as the
# calling user and take root rights only to install packages: a build or a GUI
# run as root would leave files in the user's folders that the user cannot
# change. Started as root without sudo (CI, a container) they run as they are.

if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] \
   && [ -z "${CI:-}" ]; then
  {
    echo "$(basename "$0"): started through sudo, it would build and start the program as root."
    echo "Type it as yourself, without sudo (it asks for your password when it installs packages):"
    echo "  $0${*:+$(printf ' %q' "$@")}"
  } >&2
  exit 1
fi

# The command the user typed (the first of these scripts to start), for the
# hint after a refusal: the scripts it starts keep it.
if [ -z "${NIMBARA_COMMAND:-}" ]; then
  NIMBARA_COMMAND="$0${*:+$(printf ' %q' "$@")}"
  export NIMBARA_COMMAND
fi

# Installs the given Debian packages (and with --locale NAME generates that
# locale) as root: directly when root, else through sudo. `sudo -v` asks for
# the password first, so that a refusal of sudo's (no sudo rule, wrong
# password) is told apart from a failed installation, which the helper reports
# itself; the second call uses the rights just granted.
install_as_root() {
  local helper="$root/scripts/install-packages.sh" why=""
  if [ "$(id -u)" = 0 ]; then
    "$helper" "$@"
    return
  elif ! command -v sudo >/dev/null; then
    why="sudo is not installed"
  else
    echo "setup: installing through sudo, which may ask for your password"
    if sudo -v; then
      sudo -- "$helper" "$@"
      return
    fi
    why="sudo refused"
  fi
  {
    echo "setup: installing needs root rights, and $why. As root (su -), type:"
    echo " $(printf ' %q' "$helper" "$@")"
    echo "then, as yourself again, run the same command once more:"
    echo "  $NIMBARA_COMMAND"
  } >&2
  return 1
}
