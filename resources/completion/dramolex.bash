# bash completion for dramolex-run and dramolex-sweep. The options and their values are read from the
# program's own --help when completing, so they always match the installed program.
_dramolex_complete()
{
    local cur prev program help sub=""
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    program=${COMP_WORDS[0]}
    if [[ $program == *dramolex-sweep ]]; then
        sub=${COMP_WORDS[1]:-}
        if [[ $COMP_CWORD -eq 1 ]]; then
            mapfile -t COMPREPLY < <(compgen -W "run merge example --help --version" -- "$cur")
            return
        fi
        if [[ $sub == example && $COMP_CWORD -eq 2 ]]; then
            mapfile -t COMPREPLY < <(compgen -W "phase-diagram herding mortality" -- "$cur")
            return
        fi
    fi
    local command=("$program")
    [[ -n $sub ]] && command+=("$sub")
    help=$("${command[@]}" --help 2>/dev/null) || return
    # The placeholder after the previous option: a list of words (record|best), a path, or a number.
    local placeholder=""
    [[ $prev == -* ]] && placeholder=$(sed -n "s/^ *\(-[a-z],\)\?$prev \([^ ]*\).*/\2/p" <<<"$help" | head -n 1)
    case $placeholder in
        *'|'*) mapfile -t COMPREPLY < <(compgen -W "${placeholder//|/ }" -- "$cur"); return ;;
        DIR) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
        FILE | *.toml) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
        ?*) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _dramolex_complete dramolex-run dramolex-sweep
