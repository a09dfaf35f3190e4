/*
 * Defines the player-facing texts declared in texts.h. The banners splice in a version macro by
 * adjacent-literal concatenation, and each format carries exactly one %s or %d for Say to fill.
 */
#include "texts/texts.h"

namespace texts {
// ORVANE_VERSION_TEXT must expand to a string literal for this concatenation to compile.
const char kBanner[] = "Orvane -Selvanna- セーブデータ補正プログラム Ver." ORVANE_VERSION_TEXT "\n";
const char kRestoreBanner[] =
    "Orvane -Selvanna- セーブデータ復元プログラム Ver." ORVANE_VERSION_TEXT "\n";
const char kNotInstalled[] = "Orvaneがインストールされていません。処理を終了します。\n";
const char kNotice[] =
    "既読情報はすべて初期化され、それぞれのセーブデータは章の先頭まで巻き戻されます。"
    "また、CGモード・回想モードには影響ありません。\n";
const char kRestoreNotice[] =
    "補正前のセーブデータ（scrNNN.old）と既読情報を元に戻します。"
    "今のセーブデータと既読情報はバックアップ（.old）として残ります。\n";
// The prompt ends in a space with no line end, so the cursor stays on its line; kYes and kNo each
// close that line.
const char kPrompt[] = "処理を開始してよろしいですか？　(y/n) ";
const char kYes[] = "Yes\n";
const char kNo[] = "No\n";
const char kDone[] = "完了しました.\n";
const char kPressAnyKey[] = "何かキーを押してください.";
const char kLineEnd[] = "\n";

const char kGameFilesElsewhere[] =
    "ゲームのファイルは %s にあります。"
    "このプログラムは管理者としてではなく、ゲームと同じ方法で起動してください。処理を終了します。\n";

const char kAnotherRunAtWork[] =
    "セーブデータ補正プログラムか復元プログラムが実行中です。終了してから、もう一度実行してください。\n";
const char kGameRunning[] = "Orvaneのプログラムが実行中です。終了してから、もう一度実行してください: %s\n";

const char kPurgingReadHistory[] = "既読情報を消去します\n";

const char kCorrectingSaves[] = "セーブファイルを修正します\n";
// The leading tab indents each slot's line under its section heading.
const char kCorrectingSlot[] = "\t%d を修正中\n";
const char kRestoringSaves[] = "セーブファイルを復元します\n";
const char kRestoringSlot[] = "\t%d を復元中\n";
const char kCannotCreate[] = "ファイルが作成できません: %s\n";
const char kSaveDamaged[] = "セーブファイルが破損しています: %s\n";
const char kCannotWrite[] = "ファイルが書き込めません: %s\n";
const char kCannotRead[] = "ファイルが読み込めません: %s\n";
const char kCannotReplace[] = "ファイルを置き換えられません: %s\n";
const char kCannotDelete[] = "ファイルが削除できません: %s\n";
}  // namespace texts
