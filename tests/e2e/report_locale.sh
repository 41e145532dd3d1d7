#!/usr/bin/env bash
# The station's report in the regional formats of the process it runs in: the station as the
# program wires it (report_reference: the same keys and scripted clocks each time), once per
# locale of the table. The header's date, the end time and the decimal separator of the means
# follow the locale; a process in the C (POSIX) locale, which has no regional formats, writes
# the station's own Russian ones, never English month names.
#   report_locale.sh <report_reference> <work dir>
set -euo pipefail
report_reference=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

status=0
# environment (NAME=VALUE, or "-" for none of the locale's variables) | header date | end time | mean
cases=(
  "LC_ALL=C|15.03.2024 10:12:24|10:13:08|13,70"
  "LANG=C|15.03.2024 10:12:24|10:13:08|13,70"
  "LC_ALL=C.UTF-8|15.03.2024 10:12:24|10:13:08|13,70"
  "LC_ALL=POSIX|15.03.2024 10:12:24|10:13:08|13,70"
  "-|15.03.2024 10:12:24|10:13:08|13,70"
  "LC_ALL=en_US.UTF-8|3/15/24 10:12:24 AM|10:13:08 AM|13.70"
  "LANG=en_US.UTF-8|3/15/24 10:12:24 AM|10:13:08 AM|13.70"
  "LC_ALL=de_DE.UTF-8|15.03.24 10:12:24|10:13:08|13,70"
  "LC_ALL=ru_RU.UTF-8|15.03.2024 10:12:24|10:13:08|13,70"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r setting date end mean <<<"$c"
  n=$((n + 1))
  environment=(env -u LC_ALL -u LANG -u LANGUAGE -u LC_TIME -u LC_NUMERIC -u LC_MESSAGES)
  [ "$setting" = - ] || environment+=("$setting")
  if ! report=$("${environment[@]}" "$report_reference" "$work/$n" 0417 "Петров П.П." F1 2 Right 4 2>"$work/$n.err"); then
    echo "FAIL $setting: the station made no report: $(cat "$work/$n.err")"
    status=1
    continue
  fi
  want=("Код: 0417  Имя: Петров П.П.  Дата ПФО: $date" "Окончание теста: $end" "$mean")
  got=("$(sed -n 2p "$report")" "$(sed -n 6p "$report")" "$(sed -n 10p "$report")")
  for i in 0 1 2; do
    if [ "${got[$i]}" != "${want[$i]}" ]; then
      echo "FAIL $setting: '${got[$i]}' instead of '${want[$i]}'"
      status=1
    fi
  done
  [ "$status" -ne 0 ] || echo "ok   $setting: ${got[0]#*Дата ПФО: } / ${got[1]} / ${got[2]}"
done
exit "$status"
