<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>气泡图</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>按距离和角度显示在检测区域上的样本</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>归一化 RCS</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>滤波图表</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>文件比较</translation>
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
        <translation>最高 RCS 平均值 [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>最高的 </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> 个样本的平均值</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>最小距离 [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>最大距离 [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>最小 RCS：</translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>最大 RCS：</translation>
    </message>
    <message>
        <source>Min distance: </source>
        <translation>最小距离：</translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>最大距离：</translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>最高值平均：</translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>选择气泡图中从最新开始显示的样本数</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>原始 RCS 转换为 dB，再按方位角和距离补偿</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>在一小组样本上仅对最高 RCS 值求平均。
   置信指数表示参与平均计算的样本数</translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>保存到​文件</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>打开​文件</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>文件​比较</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>开始​采集</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>停止​采集</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>显示​高级​图表</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>接受
距离</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation>设置最大接受距离，用于排除反射造成的虚假目标</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>显示
距离</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>气泡图中显示的最大距离</translation>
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
        <translation>最小​距离</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>最大​距离</translation>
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
        <translation>显示​高于​阈值的​样本</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>显示​低于​阈值的​样本</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>应用程序的 RCS 值</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>建议 RCS 范围</translation>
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
        <translation>数据​保留</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>仅​显示
最新​样本</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>也​显示
最旧​样本</translation>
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
        <translation>按距离和方位角归一化后转换为 dB 的纯 RCS</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>X 轴按​样本</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>按​样本</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>X 轴按​时间</translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation>操作日志</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>清除​日志</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>连接类型：</translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>所选传感器：</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>显示​日志</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>隐藏​日志</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>区域 %1 长度 [cm]：</translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>区域 %1 左角度 [度]：</translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>区域 %1 右角度 [度]：</translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>最小​角度 [度]：</translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>最大​角度 [度]：</translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>最小​距离 [cm]：</translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>最大​距离 [cm]：</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>最小 RCS：</translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>最大 RCS：</translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>控制器​拒绝​登录：​请检查​用户名和​密码，​然后​再次​按开始</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>打开数据文件</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>读取错误</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>将数据保存到文件</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>请先停止数据采集</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>数据另存为文件</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>写入错误</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>数据已保存到文件：</translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>文件比较已打开</translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation>开始采集</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>未设置通信端口</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>无 ZAN 连接，请检查电缆和所选串口</translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation>已开始采集</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>已停止采集</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>低阈值设为：</translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>显示的样本数：</translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>气泡图最大显示距离：</translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>样本最大接受距离：</translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>隐藏​高级​图表</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>此​查看器​不支持​该​控制器的​固件</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>没有​可用的​连接​类型：​查看器​通过 USB 或 HTTPS ​读取​控制器</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>控制器​无响应：​请检查​电缆或​地址，​然后​再次​按“开始”</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 个样本</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>这不是文件。</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>文件太大，不可能是 RCS 数据。</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>文件不含 RCS 数据。</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>RCS 图表</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>增大显示距离</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>减小显示距离</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>提高 RCS 阈值</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>降低 RCS 阈值</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>控制器​无响应：​正在​等待（按“停止”​结束​采集）</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>驱动器上没有剩余空间。</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>驱动器为只读。</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>您没有在此处写入的权限。</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>文件夹不存在。</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>%1 标志</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>正在显示高于阈值的样本</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>正在显示低于阈值的样本</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>控制器已恢复响应</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>日志已清除</translation>
    </message>
</context>
</TS>
