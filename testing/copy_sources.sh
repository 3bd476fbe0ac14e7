# copy_sources SOURCE DEST: copies the sources of the project at SOURCE into
# the folder DEST, for a test that builds them again elsewhere: the files
# that git tracks or would track when SOURCE is a checkout (changes not
# committed included), else every file but the build folders and the
# scripts' output. Sourced by the tests' shell scripts; false when nothing
# was copied.
copy_sources() {
  mkdir -p "$2" || return 1
  # A checkout: SOURCE is the top of its work tree (not a folder inside
  # another one's, such as a build folder that git ignores).
  if [ "$(git -C "$1" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$1" && pwd -P)" ]; then
    # Files deleted in the work tree but not yet from git are left out.
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
       xargs -0 cp --parents -t "$2" 2>/dev/null)
  else
    (cd "$1" && tar -c --exclude='./build*' --exclude=./dist --exclude=./out .) |
      (cd "$2" && tar -x)
  fi
  [ -f "$2/CMakeLists.txt" ]
}
