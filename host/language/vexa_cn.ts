<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
<context>
    <name>Internal::TerminalHighlighter</name>
    <message>
        <source>Vexa Terminal</source>
        <translation>Vexa 终端</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>Another Vexa program (process %1) works in this workspace, %2: this one does not start.</source>
        <translation>另一个 Vexa 程序（进程 %1）正在此工作区 %2 中运行：本程序不启动。</translation>
    </message>
</context>
<context>
    <name>Terminal</name>
    <message>
        <source>Vexa Terminal</source>
        <translation>Vexa 终端</translation>
    </message>
    <message>
        <source>VEXA Termial %1</source>
        <translation>Vexa 终端 %1</translation>
    </message>
    <message>
        <source>Type &quot;help [-d]&quot; for more information</source>
        <translation>输入 &quot;help [-d]&quot; 查看更多信息</translation>
    </message>
    <message>
        <source>no cmobj</source>
        <translation>没有子节点</translation>
    </message>
</context>
<context>
    <name>TerminalSession</name>
    <message>
        <source>unknown option: %1</source>
        <translation>未知选项：%1</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>unknown command: %1</source>
        <translation>未知命令：%1</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>权限不足</translation>
    </message>
    <message>
        <source>module not exists</source>
        <translation>模块不存在</translation>
    </message>
    <message>
        <source>cmobj not exists</source>
        <translation>子节点不存在</translation>
    </message>
    <message>
        <source>rmobj not exists</source>
        <translation>节点不存在</translation>
    </message>
    <message>
        <source>pmobj not exists</source>
        <translation>父节点不存在</translation>
    </message>
    <message>
        <source>type: [%1], value: [%2]</source>
        <translation>类型：[%1]，值：[%2]</translation>
    </message>
    <message>
        <source>ori	type: [%1], value: [%2]</source>
        <translation>原值	类型：[%1]，值：[%2]</translation>
    </message>
    <message>
        <source>new	type: [%1], value: [%2]</source>
        <translation>新值	类型：[%1]，值：[%2]</translation>
    </message>
    <message>
        <source>%1 inserted</source>
        <translation>已插入 %1</translation>
    </message>
    <message>
        <source>insert falied</source>
        <translation>插入失败</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>已删除 %1</translation>
    </message>
    <message>
        <source>remove falied</source>
        <translation>删除失败</translation>
    </message>
    <message>
        <source>invalid from index or to index</source>
        <translation>起始或目标序号无效</translation>
    </message>
    <message>
        <source>reorder failed</source>
        <translation>重新排序失败</translation>
    </message>
    <message>
        <source>import failed: %1</source>
        <translation>导入失败：%1</translation>
    </message>
    <message>
        <source>invalid JSON</source>
        <translation>JSON 无效</translation>
    </message>
    <message>
        <source>cannot read JSON file: %1</source>
        <translation>无法读取 JSON 文件：%1</translation>
    </message>
    <message>
        <source>invalid XML</source>
        <translation>XML 无效</translation>
    </message>
    <message>
        <source>cannot read XML file: %1</source>
        <translation>无法读取 XML 文件：%1</translation>
    </message>
    <message>
        <source>invalid hexadecimal data</source>
        <translation>十六进制数据无效</translation>
    </message>
    <message>
        <source>invalid binary data</source>
        <translation>二进制数据无效</translation>
    </message>
    <message>
        <source>cannot read binary file: %1</source>
        <translation>无法读取二进制文件：%1</translation>
    </message>
    <message>
        <source>invalid binary file: %1</source>
        <translation>二进制文件无效：%1</translation>
    </message>
    <message>
        <source>export to %1 %2</source>
        <translation>导出到 %1 %2</translation>
    </message>
    <message>
        <source>hello</source>
        <translation>你好</translation>
    </message>
    <message>
        <source>Vexa Terminal</source>
        <translation>Vexa 终端</translation>
    </message>
    <message>
        <source>usage of termial:
</source>
        <translation>终端用法：
</translation>
    </message>
    <message>
        <source>cannot open sh file: %1</source>
        <translation>无法打开脚本文件：%1</translation>
    </message>
    <message>
        <source>log tracking is %1</source>
        <translation>日志跟踪：%1</translation>
    </message>
    <message>
        <source>on</source>
        <translation>开</translation>
    </message>
    <message>
        <source>off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>root user logout</source>
        <translation>root 用户已退出</translation>
    </message>
    <message>
        <source>empty user or password</source>
        <translation>用户或密码为空</translation>
    </message>
    <message>
        <source>login to root user</source>
        <translation>已登录 root 用户</translation>
    </message>
    <message>
        <source>incorrect password attempts</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>empty process</source>
        <translation>进程为空</translation>
    </message>
    <message>
        <source>process %1 starts %2</source>
        <translation>进程 %1 启动 %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>Permission denied: %1 is outside the workspace (su first)</source>
        <translation>拒绝访问：%1 在工作区之外（请先 su）</translation>
    </message>
    <message>
        <source>sh file %1 not run: scripts run one another deeper than %2</source>
        <translation>sh 文件 %1 未运行：脚本相互调用超过 %2 层</translation>
    </message>
    <message>
        <source>unknown command at %1</source>
        <translation>%1 处的命令未知</translation>
    </message>
    <message>
        <source>export to %1 %2: %3</source>
        <translation>导出到 %1 %2：%3</translation>
    </message>
</context>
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
</TS>
