# Shared by the whole-program tests (sourced, not a test of its own): the game binary and the data
# folder from the script's arguments, a scratch folder removed at exit, and fail MESSAGE.
set -u
tolvar=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
    echo "$1"
    exit 1
}
