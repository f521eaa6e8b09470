# bash completion for kestrun: the options, the listing names after -l, then files and MONO.
_kestrun() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local listings='AreaCodes US/AreaCode Non-US/A-Cd CountryCode DataBase'
  # "--listing=NAME" arrives as three words where '=' breaks words.
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --listing ]]; then prev=--listing; fi
  if [[ $cur == = && $prev == --listing ]]; then cur=; fi
  case $prev in
    -l | --listing)
      COMPREPLY=($(compgen -W "$listings" -- "$cur"))
      return ;;
    -f | --find)
      return ;;  # any text
  esac

  # Options come first: they end at "--" or at the first word that is not one.
  local i word words=0 options=1
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((options)); then
      case $word in
        --) options=0; continue ;;
        -f | -l | --find | --listing) ((i++)); continue ;;
        -?*) continue ;;
      esac
      options=0
    fi
    ((words++))
  done

  if ((options)) && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-f --find -l --listing -t --tab -h --help -V --version --' -- "$cur"))
    return
  fi
  ((words < 2)) || return
  COMPREPLY=($(compgen -f -- "$cur") $(compgen -W 'MONO mono' -- "$cur"))
}
complete -o filenames -F _kestrun kestrun
