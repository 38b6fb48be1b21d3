#!/bin/bash
# Shop and ads screenshots under Xvfb at one size (the test store asks with its sheet):
#   tests/services/tools/shop_ads_screenshots.sh 540x960 OUTDIR
set -e
SIZE=$1; OUT=$2; D=$(mktemp -d); mkdir -p $OUT
B=$(cd "$(dirname "$0")/../../.." && pwd)/build
# First run: accept the privacy popup, then set up a level-5 player with a full piggy bank.
cat > $D/a.txt <<S
wait 3
tap btnAccept
wait 2
quit
S
xvfb-run -a -s "-screen 0 1080x1920x24" $B/quorvel --size $SIZE --data-dir $D/data --script $D/a.txt >/dev/null 2>&1
$B/qvtool player set level 5 --data-dir $D/data >/dev/null
$B/qvtool player set piggy_coins 1500 --data-dir $D/data >/dev/null
$B/qvtool player set coins 40 --data-dir $D/data >/dev/null
$B/qvtool player set undo_count 0 --data-dir $D/data >/dev/null
$B/qvtool player set hint_count 0 --data-dir $D/data >/dev/null
# The daily bonus was collected a moment ago, so it does not open over the home on this start.
$B/qvtool prefs set QvLastTimeDailyBonuReward "$(( $(date +%s) - 1577836800 ))" --text --data-dir $D/data >/dev/null
cat > $D/b.txt <<S
wait 5
tap btnPlay
wait 4
screenshot $OUT/board_banner.png
tap btnBuyCoins
wait 1
screenshot $OUT/shop_page.png
tap btnClose
wait 0.8
screenshot $OUT/interstitial.png
wait 2.2
screenshot $OUT/interstitial_close.png
tap btnAdClose
wait 1
tap btnBuyCoins
wait 1
pointer down 270 800
pointer move 270 500
pointer move 270 200
pointer move 270 50
pointer up 270 50
wait 1.5
tap btnShowMore
wait 0.5
pointer down 270 800
pointer move 270 500
pointer move 270 200
pointer move 270 50
pointer up 270 50
wait 1.5
screenshot $OUT/shop_small_cells.png
tap btnBuyWithCoins
wait 1
screenshot $OUT/deal.png
tap btnClose
wait 1
tap btnPiggyBank
wait 1.2
screenshot $OUT/piggy_bank.png
tap btnClose
wait 1
tap btnHint
wait 2.5
screenshot $OUT/rewarded_countdown.png
wait 3.5
screenshot $OUT/rewarded_earned.png
tap btnAdClose
wait 1.5
tap btnBuyCoins
wait 1
tap btnBuy
wait 0.5
screenshot $OUT/test_store_sheet.png
tap btnStoreBuy
wait 1
screenshot $OUT/buy_result.png
tap btnCollect
wait 1
dump $OUT/dump.json
quit
S
QV_TEST_STORE= xvfb-run -a -s "-screen 0 1080x1920x24" $B/quorvel --size $SIZE --data-dir $D/data --script $D/b.txt > $D/b.out 2> $D/b.err || { tail -5 $D/b.err; exit 1; }
echo "data: $D"
