<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Vexa</name>
    <message>
        <source>Program starting...</source>
        <translation>程序启动中...</translation>
    </message>
    <message>
        <source>Loading submodules...</source>
        <translation>正在加载子模块...</translation>
    </message>
    <message>
        <source>Initializing interface elements...</source>
        <translation>正在初始化界面元素...</translation>
    </message>
    <message>
        <source>Rendering...</source>
        <translation>正在渲染...</translation>
    </message>
    <message>
        <source>Preparing content...</source>
        <translation>正在准备内容...</translation>
    </message>
    <message>
        <source>Vexa</source>
        <translation>Vexa</translation>
    </message>
</context>
<context>
    <name>CrashReporter</name>
    <message>
        <source>Vexa Program Crash</source>
        <translation>Vexa 程序崩溃</translation>
    </message>
    <message>
        <source>Program is terminated unexpectly (0x%1).
We are very sorry about this error, would you like to record runtime data for further analysis?</source>
        <translation>程序意外终止 (0x%1)。
非常抱歉出现此错误，是否记录运行数据以便进一步分析？</translation>
    </message>
</context>
</TS>
