<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AnswerWords</name>
    <message>
        <source>the controller answered code %1</source>
        <translation>控制器返回代码 %1</translation>
    </message>
    <message>
        <source>the controller does not know this request</source>
        <translation>控制器不认识此请求</translation>
    </message>
    <message>
        <source>the controller&apos;s program does not hold that name</source>
        <translation>控制器程序中没有该名称</translation>
    </message>
    <message>
        <source>the controller did not accept the request&apos;s parameters</source>
        <translation>控制器不接受请求的参数</translation>
    </message>
    <message>
        <source>the controller is busy: a program, a jog or a reload is under way</source>
        <translation>控制器忙：程序、点动或重新加载正在进行</translation>
    </message>
    <message>
        <source>the target is out of the robot&apos;s reach or past a joint limit</source>
        <translation>目标超出机器人可达范围或超过关节限位</translation>
    </message>
    <message>
        <source>no program pointer is set</source>
        <translation>未设置程序指针</translation>
    </message>
    <message>
        <source>the power is off</source>
        <translation>电源已关闭</translation>
    </message>
    <message>
        <source>the controller is not in manual mode</source>
        <translation>控制器不在手动模式</translation>
    </message>
    <message>
        <source>the controller stopped hearing from this window and stopped the robot</source>
        <translation>控制器收不到本窗口的确认，已停止机器人</translation>
    </message>
    <message>
        <source>the routine ran too long without a motion (a loop that never moves)</source>
        <translation>例行程序长时间运行而无运动（不会运动的循环）</translation>
    </message>
    <message>
        <source>the controller is still busy with the same request</source>
        <translation>控制器仍在处理相同的请求</translation>
    </message>
    <message>
        <source>the controller did not answer in time</source>
        <translation>控制器未及时应答</translation>
    </message>
    <message>
        <source>the controller is not connected</source>
        <translation>控制器未连接</translation>
    </message>
    <message>
        <source>the program stopped on a fault: a value out of its type&apos;s range or a statement it cannot carry out</source>
        <translation>程序因故障停止：数值超出其类型范围，或有无法执行的语句</translation>
    </message>
    <message>
        <source>the controller refused the program it was given</source>
        <translation>控制器拒绝了所给的程序</translation>
    </message>
</context>
<context>
    <name>ConnectionStatus</name>
    <message>
        <source>driver</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>no driver</source>
        <translation>无驱动</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>The controller is reached through its in-process driver.</source>
        <translation>通过进程内驱动连接控制器。</translation>
    </message>
    <message>
        <source>Controller %1</source>
        <translation>控制器 %1</translation>
    </message>
    <message>
        <source>not answering</source>
        <translation>无响应</translation>
    </message>
    <message>
        <source>Controller %1 is connected but has not answered for %2 s.</source>
        <translation>控制器 %1 已连接，但已有 %2 秒没有应答。</translation>
    </message>
</context>
<context>
    <name>ControllerStatus</name>
    <message>
        <source>Manual mode</source>
        <translation>手动模式</translation>
    </message>
    <message>
        <source>Auto mode</source>
        <translation>自动模式</translation>
    </message>
    <message>
        <source>Power on</source>
        <translation>上电</translation>
    </message>
    <message>
        <source>Power off</source>
        <translation>下电</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>控制器</translation>
    </message>
    <message>
        <source>The controller refused to switch %1 to %2.</source>
        <translation>控制器拒绝将%1切换为%2。</translation>
    </message>
    <message>
        <source>the mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>the power</source>
        <translation>电源</translation>
    </message>
    <message>
        <source>state unknown</source>
        <translation>状态未知</translation>
    </message>
    <message>
        <source>The controller&apos;s mode, power and program state are not known.</source>
        <translation>控制器的模式、电源和程序状态未知。</translation>
    </message>
    <message>
        <source>manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>power on</source>
        <translation>上电</translation>
    </message>
    <message>
        <source>power off</source>
        <translation>下电</translation>
    </message>
    <message>
        <source>running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Controller mode, power and program; click to switch mode or power.</source>
        <translation>控制器模式、电源和程序；点击切换模式或电源。</translation>
    </message>
</context>
<context>
    <name>ControllerStop</name>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stops the controller&apos;s program and any motion of the robot.</source>
        <translation>停止控制器的程序和机器人的所有运动。</translation>
    </message>
    <message>
        <source>The controller did not confirm the stop: %1. Use the emergency stop if the robot still moves.</source>
        <translation>控制器未确认停止：%1。如果机器人仍在运动，请使用急停。</translation>
    </message>
</context>
<context>
    <name>vx::Internal::XServiceCommand</name>
    <message>
        <source>Run a command (get, set, command, watch) from the remote host</source>
        <translation>从远程主机执行命令（get、set、command、watch）</translation>
    </message>
    <message>
        <source>unknown cmd &apos;%1&apos;, candidates are: %2</source>
        <translation>未知命令“%1”，可选：%2</translation>
    </message>
    <message>
        <source>asynchronous only valid for command</source>
        <translation>异步只适用于 command</translation>
    </message>
    <message>
        <source>conflict parameters -ref and -data</source>
        <translation>参数 -ref 与 -data 冲突</translation>
    </message>
    <message>
        <source>not connected to the controller</source>
        <translation>未连接到控制器</translation>
    </message>
    <message>
        <source>invalid key: %1</source>
        <translation>键无效：%1</translation>
    </message>
    <message>
        <source>invalid json: %1</source>
        <translation>JSON 无效：%1</translation>
    </message>
</context>
<context>
    <name>vx::Internal::XServiceConnectCommand</name>
    <message>
        <source>Try to connect to xservice server</source>
        <translation>尝试连接 xservice 服务器</translation>
    </message>
    <message>
        <source>invalid ip or port specified</source>
        <translation>指定的 IP 或端口无效</translation>
    </message>
    <message>
        <source>connect to %1:%2</source>
        <translation>连接到 %1:%2</translation>
    </message>
    <message>
        <source>; trying again every %1 ms</source>
        <translation>；每 %1 毫秒重试一次</translation>
    </message>
    <message>
        <source>connect to %1:%2 timed out</source>
        <translation>连接 %1:%2 超时</translation>
    </message>
    <message>
        <source>connect to %1:%2 failed: %3</source>
        <translation>连接 %1:%2 失败：%3</translation>
    </message>
</context>
<context>
    <name>vx::Internal::XServiceDisconnectCommand</name>
    <message>
        <source>Try to disconnect from xservice server</source>
        <translation>尝试断开与 xservice 服务器的连接</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>disconnect from %1:%2</source>
        <translation>已断开与 %1:%2 的连接</translation>
    </message>
</context>
</TS>
