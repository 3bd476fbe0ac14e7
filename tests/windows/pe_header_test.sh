#!/bin/sh
# The hardening of Windows programs, as their PE header and their code show
# it: each EXE is a relocatable image (DYNAMIC_BASE, and its relocations
# kept), at a high-entropy address (HIGH_ENTROPY_VA), with data that cannot
# be run (NX_COMPAT); and, when it still has its symbols (a build, not the
# stripped zip), it holds the stack protector's check. It imports only DLLs
# of Windows itself: those of every program, and the spooler's
# (WINSPOOL.DRV) for a queue build (an EXE in a folder named queue). (That the compiler had the flags is checked as the
# build compiles cmake/windows_flags_check.cpp.)
#
#   pe_header_test.sh OBJDUMP EXE...
set -u
objdump=$1
shift
nm=$(echo "$objdump" | sed 's/objdump$/nm/')
failed=0
fail() { echo "FAIL $*"; failed=1; }
for exe in "$@"; do
  name=$(basename "$exe")
  header=$("$objdump" -p "$exe") || { fail "$name: not read by $objdump"; continue; }
  flags=$(echo "$header" | sed -n '/^DllCharacteristics/,/^[A-Za-z]/p' | sed '$d')
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    echo "$flags" | grep -qw "$flag" || fail "$name: no $flag in DllCharacteristics: $(echo $flags)"
  done
  # An image whose relocations are stripped is loaded at its base address,
  # whatever DYNAMIC_BASE says.
  "$objdump" -f "$exe" | grep -q 'HAS_RELOC' || fail "$name: its relocations are stripped"
  dlls=$(echo "$header" | sed -n 's/^[[:space:]]*DLL Name: //p' | LC_ALL=C sort | tr '\n' ' ')
  case $exe in
    queue/*|*/queue/*) want="ADVAPI32.dll KERNEL32.dll WINSPOOL.DRV msvcrt.dll " ;;
    *) want="ADVAPI32.dll KERNEL32.dll msvcrt.dll " ;;
  esac
  [ "$dlls" = "$want" ] || fail "$exe imports $dlls"
  symbols=$("$nm" "$exe" 2>/dev/null) || symbols=""
  if [ -n "$symbols" ]; then
    echo "$symbols" | grep -q ' __stack_chk_fail$' || fail "$name: no stack protector"
  fi
  echo "$name: $(echo $flags | sed 's/^DllCharacteristics //'), imports $dlls"
done
[ "$failed" -eq 0 ] && echo "The PE headers show the hardening."
exit "$failed"
