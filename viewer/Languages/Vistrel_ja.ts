<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>バブルチャート</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>検出フィールド上の距離と角度ごとのサンプル</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>正規化 RCS</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>フィルタ済みグラフ</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>ファイル比較</translation>
    </message>
    <message>
        <source>Min RCS [dB]</source>
        <translation>最小 RCS [dB]</translation>
    </message>
    <message>
        <source>Max RCS [dB]</source>
        <translation>最大 RCS [dB]</translation>
    </message>
    <message>
        <source>Average highest RCS [dB]</source>
        <translation>上位 RCS の平均 [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>上位 </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> 件のサンプルの平均</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>最小距離 [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>最大距離 [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>最小 RCS: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>最大 RCS: </translation>
    </message>
    <message>
        <source>Min distance: </source>
        <translation>最小距離: </translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>最大距離: </translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>上位平均: </translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>バブルチャートに最新から表示するサンプル数を選択</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>生の RCS を dB に変換し、方位角と距離で補正</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>少数のサンプルのうち最も高い RCS 値のみを平均した RCS。
   信頼度は平均の計算に加わったサンプル数を示します</translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>ファイルに​保存</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>ファイルを​開く</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>ファイル名:</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>ファイル​比較</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>取得​開始</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>取得​停止</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>詳細​グラフを​表示</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>許容
距離</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation>最大許容距離を設定し、反射による誤った目標を除外します</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>表示
距離</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>バブルチャートに表示する最大距離</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Min distance</source>
        <translation>最小​距離</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>最大​距離</translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation>最小​角度</translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation>最大​角度</translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation>しきい値​以上の​サンプル</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>しきい値​未満の​サンプル</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>アプリ用 RCS 値</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>推奨 RCS 範囲</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>Data persistence</source>
        <translation>データ​保持</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>最新​サンプル
のみ</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>古い​サンプル
も​表示</translation>
    </message>
    <message>
        <source>Min RCS</source>
        <translation>最小 RCS</translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation>最大 RCS</translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation>距離と方位角で正規化し dB に変換した RCS</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>X 軸: サンプル</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>サンプル別</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>X 軸: 時間</translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation>操作ログ</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>ログを​消去</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>接続タイプ: </translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>選択センサー:</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>ログ​表示</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>ログを​隠す</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>フィールド %1 長さ [cm]: </translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>フィールド %1 左角度 [度]: </translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>フィールド %1 右角度 [度]: </translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>最小​角度 [度]: </translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>最大​角度 [度]: </translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>最小​距離 [cm]: </translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>最大​距離 [cm]: </translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>最小 RCS: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>最大 RCS: </translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>コントローラーが​ログインを​拒否しました: ​ユーザー名と​パスワードを​確認し、​もう一度​開始を​押してください</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>データファイルを開く</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>読み込みエラー</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>データをファイルに保存</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>先にデータ取得を停止してください</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>データを名前を付けて保存</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>書き込みエラー</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>データを保存しました: </translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>ファイル比較を開きました</translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation>取得の開始</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>通信ポートが設定されていません</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>ZAN 接続がありません。ケーブルと選択したシリアルポートを確認してください</translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation>取得を開始しました</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>取得を停止しました</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>下限しきい値: </translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>表示サンプル数: </translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>バブルチャートの最大表示距離: </translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>サンプルの最大許容距離: </translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>詳細​グラフを​隠す</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>この​ビューアーは​コントローラーの​ファームウェアに​対応していません</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>使用できる​接続​タイプが​ありません。​ビューアーは USB または HTTPS で​コントローラーを​読み取ります</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>コントローラーが​応答しません。​ケーブルまたは​アドレスを​確認してから、​もう一度​開始を​押してください</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 サンプル</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>これはファイルではありません。</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>ファイルが大きすぎるため RCS データではありません。</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>ファイルに RCS データがありません。</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>RCS グラフ</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>表示距離を増やす</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>表示距離を減らす</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>RCS しきい値を上げる</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>RCS しきい値を下げる</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>コントローラーが​応答しません。​応答を​待っています​（停止で​取得を​終了します）</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>ドライブに空き容量がありません。</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>ドライブは読み取り専用です。</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>そこに書き込む権限がありません。</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>フォルダーが存在しません。</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>%1 ロゴ</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>しきい値以上のサンプルを表示中</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>しきい値未満のサンプルを表示中</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>コントローラーが再び応答しています</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>ログを消去しました</translation>
    </message>
</context>
</TS>
