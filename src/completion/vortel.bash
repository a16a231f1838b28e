# Bash completion of vortel, vortel-table, vortel-sim and vortel-passwdx:
# their options, the values of options that take a word from a list, and
# file names where an option or argument is a file. Installed under each
# command's name where bash-completion looks for it
# (share/bash-completion/completions/<command>); it needs nothing of
# bash-completion and works sourced alone as well.
#
# bash splits the current word at '=' (COMP_WORDBREAKS), so after
# "-T TABLE,w=" or "--output=" the word being completed is the file name
# alone; the option it belongs to is read from the line before it.

# The words of the line up to the cursor, split at blanks: _vortel_words
# holds them, the last one (empty after a blank) being completed.
_vortel_split() {
  local line=${COMP_LINE:0:COMP_POINT}
  read -r -a _vortel_words <<<"$line"
  [[ $line == *[[:blank:]] ]] && _vortel_words+=("")
}

# COMPREPLY: the file names that begin with $1.
_vortel_files() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$1"))
}

# COMPREPLY: the words of $1 that begin with $2.
_vortel_words_of() {
  COMPREPLY=($(compgen -W "$1" -- "$2"))
}

_vortel() {
  local _vortel_words
  _vortel_split
  local n=${#_vortel_words[@]} cur=${COMP_WORDS[COMP_CWORD]}
  local word=${_vortel_words[n - 1]} prev=${_vortel_words[n - 2]}
  COMPREPLY=()
  case $prev in
    -j | -J) _vortel_files "$cur"; return ;;
    -O | -T)
      # TABLE,r=FILE,s=FILE,w=FILE: a file after an '='.
      [[ $word == *=* ]] && _vortel_files "$cur"
      return
      ;;
    -c | -C | -F | -I | -D) return ;;
  esac
  [[ $word == -* ]] && _vortel_words_of "-c -C -F -I -O -T -D -K -j -J -h -H -? --help --version" "$word"
}

_vortel_table() {
  local _vortel_words
  _vortel_split
  local n=${#_vortel_words[@]} cur=${COMP_WORDS[COMP_CWORD]}
  local word=${_vortel_words[n - 1]} prev=${_vortel_words[n - 2]}
  COMPREPLY=()
  # "--name=value" is completed as the value of --name.
  if [[ $word == --*=* ]]; then
    prev=${word%%=*}
    word=${word#*=}
  fi
  case $prev in
    -o | --output | --schema) _vortel_files "$cur"; return ;;
    --format) _vortel_words_of "delimited csv jsonl" "$word"; return ;;
    --line-end) _vortel_words_of "lf crlf" "$word"; return ;;
    -c | --connection | -t | --table | -f | --fields | --where | -D | --delimiter | -n | --max-rows | \
      --budget | --parallel | --partition | --retries | --retry-wait) return ;;
  esac
  [[ $word == -* ]] && _vortel_words_of "-c --connection -t --table -f --fields --where -D --delimiter
    -o --output -n --max-rows --header --budget --format --line-end --schema --parallel --partition
    --resume --retries --retry-wait -h --help --version" "$word"
}

_vortel_sim() {
  local _vortel_words
  _vortel_split
  local n=${#_vortel_words[@]}
  local word=${_vortel_words[n - 1]} prev=${_vortel_words[n - 2]}
  COMPREPLY=()
  if ((n == 2)); then
    _vortel_words_of "init generate serve -h --help --version" "$word"
    return
  fi
  case $prev in
    --release) _vortel_words_of "46C 31I" "$word"; return ;;
    --date | --bookings | --client | --sysnr | --listen | --max-request | --idle-timeout | \
      --work-processes) return ;;
  esac
  if [[ $word == -* ]]; then
    case ${_vortel_words[1]} in
      init) _vortel_words_of "--release --date" "$word" ;;
      generate) _vortel_words_of "--bookings --client" "$word" ;;
      serve) _vortel_words_of "--sysnr --listen --max-request --idle-timeout --work-processes --date" "$word" ;;
    esac
    return
  fi
  # The system's file.
  case ${_vortel_words[1]} in
    init | generate | serve) _vortel_files "$word" ;;
  esac
}

_vortel_passwdx() {
  local _vortel_words
  _vortel_split
  COMPREPLY=()
  ((${#_vortel_words[@]} == 2)) && _vortel_words_of "-h --help --version" "${_vortel_words[1]}"
}

complete -F _vortel vortel
complete -F _vortel_table vortel-table
complete -F _vortel_sim vortel-sim
complete -F _vortel_passwdx vortel-passwdx
