<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BlockTemplate</name>
    <message>
        <source>Default comment</source>
        <translation>默认注释</translation>
    </message>
    <message>
        <source>Default group</source>
        <translation>默认组别</translation>
    </message>
    <message>
        <source>&lt;&lt;Group&gt;&gt;</source>
        <translation>&lt;&lt;分组&gt;&gt;</translation>
    </message>
    <message>
        <source>Default digital input</source>
        <translation>默认数字输入</translation>
    </message>
    <message>
        <source>&lt;&lt; OFF &gt;&gt;</source>
        <translation>&lt;&lt; 关闭 &gt;&gt;</translation>
    </message>
    <message>
        <source>IO On/Off</source>
        <translation>IO 开/关</translation>
    </message>
    <message>
        <source>Undefined point</source>
        <translation>未定义点位</translation>
    </message>
    <message>
        <source>Speed 1000, zone 50</source>
        <translation>速度1000 转弯区50</translation>
    </message>
    <message>
        <source>Absolute J</source>
        <translation>绝对 J</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>运动</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Undefined pallet</source>
        <translation>未定义料盘</translation>
    </message>
    <message>
        <source>20 x 10 places, tool1 in wobj1</source>
        <translation>数量 20 x 10，工具组 tool1 wobj1</translation>
    </message>
    <message>
        <source>Pallet</source>
        <translation>料盘</translation>
    </message>
    <message>
        <source>Four-point calibration</source>
        <translation>四点校准</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>复位</translation>
    </message>
    <message>
        <source>Program reset</source>
        <translation>程序复位</translation>
    </message>
    <message>
        <source>Current pointer: main</source>
        <translation>当前指针:main</translation>
    </message>
    <message>
        <source>Default script</source>
        <translation>默认脚本</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>脚本</translation>
    </message>
    <message>
        <source>Test run</source>
        <translation>试运行</translation>
    </message>
    <message>
        <source>Needs manual mode and power on</source>
        <translation>需手动、上电状态下操作</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Variable</source>
        <translation>变量</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <source>not taught</source>
        <translation>未示教</translation>
    </message>
    <message>
        <source>X %1  Y %2  Z %3 mm</source>
        <translation>X %1  Y %2  Z %3 mm</translation>
    </message>
    <message>
        <source>Pallet Calibration</source>
        <translation>料盘校准</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>行数</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>列数</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>层数</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Layer height</source>
        <translation>层高</translation>
    </message>
    <message>
        <source>Approach height</source>
        <translation>接近高度</translation>
    </message>
    <message>
        <source>Row first</source>
        <translation>先行后列</translation>
    </message>
    <message>
        <source>Column first</source>
        <translation>先列后行</translation>
    </message>
    <message>
        <source>Order in a layer</source>
        <translation>层内顺序</translation>
    </message>
    <message>
        <source> mm/s</source>
        <translation> mm/s</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Corners, taught from the robot</source>
        <translation>角点（从机器人示教）</translation>
    </message>
    <message>
        <source>Origin (first slot)</source>
        <translation>原点（第一个位置）</translation>
    </message>
    <message>
        <source>End of the first row</source>
        <translation>第一行末端</translation>
    </message>
    <message>
        <source>End of the first column</source>
        <translation>第一列末端</translation>
    </message>
    <message>
        <source>Far corner (check)</source>
        <translation>对角点（检查）</translation>
    </message>
    <message>
        <source>Teach</source>
        <translation>示教</translation>
    </message>
    <message>
        <source>Takes the robot&apos;s tool centre point as it stands now.</source>
        <translation>取机器人当前的工具中心点。</translation>
    </message>
    <message>
        <source>not needed</source>
        <translation>不需要</translation>
    </message>
    <message>
        <source>The robot&apos;s posture could not be read: the controller does not answer.</source>
        <translation>无法读取机器人姿态：控制器没有应答。</translation>
    </message>
    <message>
        <source>There is no controller to check the robot&apos;s reach.</source>
        <translation>没有控制器来检查机器人的可达范围。</translation>
    </message>
    <message>
        <source>The name must be letters, digits and &apos;_&apos;, start with a letter and have at most %1 characters.</source>
        <translation>名称只能由字母、数字和“_”组成，以字母开头，最多 %1 个字符。</translation>
    </message>
    <message numerus="yes">
        <source>The robot cannot reach %1; %n target(s) of the pallet are out of reach.</source>
        <translation>
            <numerusform>机器人够不到%1；料盘共有 %n 个目标超出范围。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The robot cannot reach the approach above %1; %n target(s) of the pallet are out of reach.</source>
        <translation>
            <numerusform>机器人够不到%1上方的接近点；料盘共有 %n 个目标超出范围。</numerusform>
        </translation>
    </message>
    <message>
        <source>The robot&apos;s reach was not checked (%1): the pallet is stored unchecked.</source>
        <translation>未检查机器人的可达范围（%1）：托盘未经检查即保存。</translation>
    </message>
    <message>
        <source>Calibrate pallet %1</source>
        <translation>标定托盘 %1</translation>
    </message>
    <message>
        <source>The pallet is no longer in the document.</source>
        <translation>该托盘已不在文档中。</translation>
    </message>
</context>
<context>
    <name>CloseGuard</name>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>%1 has changes that are not saved. Save them before closing?</source>
        <translation>%1 有未保存的更改。关闭前要保存吗？</translation>
    </message>
    <message>
        <source>Save to %1 failed!</source>
        <translation>保存到 %1 失败！</translation>
    </message>
    <message>
        <source>Not closed: the document has unsaved changes. Save it first.</source>
        <translation>未关闭：文档有未保存的更改。请先保存。</translation>
    </message>
    <message>
        <source>Save to %1 failed: %2</source>
        <translation>保存到 %1 失败：%2</translation>
    </message>
</context>
<context>
    <name>CodeWidget</name>
    <message>
        <source>Build</source>
        <translation>生成</translation>
    </message>
    <message>
        <source>@ Build failed: %1</source>
        <translation>@ 编译失败：%1</translation>
    </message>
    <message>
        <source>the block did not say why.</source>
        <translation>模块未说明原因。</translation>
    </message>
</context>
<context>
    <name>ColourButton</name>
    <message>
        <source>Dark red</source>
        <translation>深红</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>Light red</source>
        <translation>浅红</translation>
    </message>
    <message>
        <source>Brown</source>
        <translation>棕色</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>橙色</translation>
    </message>
    <message>
        <source>Light orange</source>
        <translation>浅橙</translation>
    </message>
    <message>
        <source>Olive</source>
        <translation>橄榄绿</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Light yellow</source>
        <translation>浅黄</translation>
    </message>
    <message>
        <source>Dark green</source>
        <translation>深绿</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Light green</source>
        <translation>浅绿</translation>
    </message>
    <message>
        <source>Dark cyan</source>
        <translation>深青</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Light cyan</source>
        <translation>浅青</translation>
    </message>
    <message>
        <source>Dark blue</source>
        <translation>深蓝</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Light blue</source>
        <translation>浅蓝</translation>
    </message>
    <message>
        <source>Dark purple</source>
        <translation>深紫</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>紫色</translation>
    </message>
    <message>
        <source>Light purple</source>
        <translation>浅紫</translation>
    </message>
    <message>
        <source>Dark pink</source>
        <translation>深粉</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>粉色</translation>
    </message>
    <message>
        <source>Light pink</source>
        <translation>浅粉</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>Dark grey</source>
        <translation>深灰</translation>
    </message>
    <message>
        <source>Grey</source>
        <translation>灰色</translation>
    </message>
    <message>
        <source>Light grey</source>
        <translation>浅灰</translation>
    </message>
    <message>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>No colour</source>
        <translation>无颜色</translation>
    </message>
</context>
<context>
    <name>DashboardDocument</name>
    <message>
        <source>its api &quot;%1&quot; is not a whole number</source>
        <translation>其 api “%1” 不是整数</translation>
    </message>
    <message>
        <source>its api %1 is below the lowest supported api %2</source>
        <translation>其 api %1 低于支持的最低 api %2</translation>
    </message>
    <message>
        <source>its pages are not a list</source>
        <translation>其页面不是列表</translation>
    </message>
    <message>
        <source>%1 was not opened: %2</source>
        <translation>%1 未打开：%2</translation>
    </message>
    <message>
        <source>the file cannot be read or is not a dashboard document</source>
        <translation>文件无法读取，或不是仪表盘文档</translation>
    </message>
    <message>
        <source>Save to %1 successfully!</source>
        <translation>已保存到 %1！</translation>
    </message>
    <message>
        <source>The dashboard is locked: unlock it to change the document.</source>
        <translation>仪表板已锁定：请先解锁再修改文档。</translation>
    </message>
    <message>
        <source>Add page</source>
        <translation>添加页面</translation>
    </message>
    <message>
        <source>Delete page</source>
        <translation>删除页面</translation>
    </message>
    <message>
        <source>Edit page</source>
        <translation>编辑页面</translation>
    </message>
    <message>
        <source>Add module</source>
        <translation>添加模块</translation>
    </message>
    <message>
        <source>Delete module</source>
        <translation>删除模块</translation>
    </message>
    <message>
        <source>Move module</source>
        <translation>移动模块</translation>
    </message>
    <message>
        <source>Delete item</source>
        <translation>删除条目</translation>
    </message>
    <message>
        <source>Edit module</source>
        <translation>编辑模块</translation>
    </message>
    <message numerus="yes">
        <source>... and %n more.</source>
        <translation>
            <numerusform>……还有 %n 项。</numerusform>
        </translation>
    </message>
    <message>
        <source>Build failed!</source>
        <translation>生成失败！</translation>
    </message>
    <message>
        <source>No document is open.</source>
        <translation>没有打开的文档。</translation>
    </message>
    <message>
        <source>Not built: %1 could not be opened.</source>
        <translation>未生成：无法打开 %1。</translation>
    </message>
    <message>
        <source>This controller kind has no program language: the dashboard cannot build for it.</source>
        <translation>此类控制器没有程序语言：仪表板无法为其生成程序。</translation>
    </message>
    <message>
        <source>Cannot remove %1 in %2.</source>
        <translation>无法删除 %2 中的 %1。</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>There is no controller service to reload the project.</source>
        <translation>没有可重新加载项目的控制器服务。</translation>
    </message>
    <message>
        <source>Build successfully!</source>
        <translation>生成成功！</translation>
    </message>
    <message>
        <source>The controller did not reload the project: %1.</source>
        <translation>控制器未重新加载工程：%1。</translation>
    </message>
    <message>
        <source>The controller refused the project:
%1</source>
        <translation>控制器拒绝了工程：
%1</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>它是一个文件夹</translation>
    </message>
    <message>
        <source>it cannot be written</source>
        <translation>它无法写入</translation>
    </message>
    <message>
        <source>Save to %1 failed: %2</source>
        <translation>保存到 %1 失败：%2</translation>
    </message>
    <message>
        <source>it is outside the workspace, and a remote terminal reaches only the workspace outside root mode</source>
        <translation>它在工作区之外，而远程终端在非 root 模式下只能访问工作区</translation>
    </message>
    <message>
        <source>The document has no table %1.</source>
        <translation>文档中没有表 %1。</translation>
    </message>
    <message>
        <source>%1 is no longer in the document.</source>
        <translation>%1 已不在文档中。</translation>
    </message>
    <message>
        <source>%1 is already in the document.</source>
        <translation>%1 已在文档中。</translation>
    </message>
    <message>
        <source>Teach point %1</source>
        <translation>示教点 %1</translation>
    </message>
    <message>
        <source>Add variable %1</source>
        <translation>添加变量 %1</translation>
    </message>
    <message>
        <source>Rename %1 to %2</source>
        <translation>将 %1 重命名为 %2</translation>
    </message>
    <message>
        <source>Edit %1</source>
        <translation>编辑 %1</translation>
    </message>
    <message>
        <source>%1 was changed after its last build: build before running the robot.</source>
        <translation>%1 在上次构建后已被修改：运行机器人前请先构建。</translation>
    </message>
    <message>
        <source>The last build of %1 was cut short before it wrote %2: build again before running the robot.</source>
        <translation>%1 的上次构建在写入 %2 之前中断：运行机器人前请重新构建。</translation>
    </message>
    <message>
        <source>The definitions module %1 was not written from %2: build before running the robot.</source>
        <translation>定义模块 %1 不是由 %2 生成的：运行机器人前请先构建。</translation>
    </message>
</context>
<context>
    <name>DashboardEditor</name>
    <message>
        <source>Delete page</source>
        <translation>删除页面</translation>
    </message>
    <message>
        <source>No valid page!</source>
        <translation>没有有效的页面！</translation>
    </message>
    <message>
        <source>Are you sure to remove page %1?</source>
        <translation>确定要删除页面 %1 吗？</translation>
    </message>
    <message>
        <source>No available page, please add a new page!</source>
        <translation>没有可用的页面，请添加新页面！</translation>
    </message>
    <message>
        <source>Please select a module!</source>
        <translation>请选择一个模块！</translation>
    </message>
    <message>
        <source>Delete module</source>
        <translation>删除模块</translation>
    </message>
    <message>
        <source>Are you sure to remove module %1?</source>
        <translation>确定要删除模块 %1 吗？</translation>
    </message>
    <message>
        <source>Please select an item in table!</source>
        <translation>请在表格中选择一项！</translation>
    </message>
    <message>
        <source>Delete item</source>
        <translation>删除条目</translation>
    </message>
    <message>
        <source>Are you sure to remove item %1?</source>
        <translation>确定要删除条目 %1 吗？</translation>
    </message>
    <message>
        <source>Not edited: a page&apos;s title is edited in the window (Edit, Edit Page).</source>
        <translation>未编辑：页面标题需在窗口中编辑（编辑 → 编辑页面）。</translation>
    </message>
    <message>
        <source>Not added: a block&apos;s kind is chosen in the window (Edit, Add Module).</source>
        <translation>未添加：块的种类需在窗口中选择（编辑 → 添加模块）。</translation>
    </message>
</context>
<context>
    <name>DashboardWidget</name>
    <message>
        <source>Click to dismiss.</source>
        <translation>点击关闭提示。</translation>
    </message>
    <message>
        <source>xCustom</source>
        <translation>xCustom</translation>
    </message>
    <message>
        <source>Locked: click to unlock the dashboard for editing</source>
        <translation>已锁定：点击解锁仪表板以编辑</translation>
    </message>
    <message>
        <source>Lock the dashboard against editing</source>
        <translation>锁定仪表板，禁止编辑</translation>
    </message>
    <message>
        <source>New xCustom File</source>
        <translation>新建 xCustom 文件</translation>
    </message>
    <message>
        <source>*.xml</source>
        <translation>*.xml</translation>
    </message>
    <message>
        <source>Open xCustom File</source>
        <translation>打开 xCustom 文件</translation>
    </message>
    <message>
        <source>Pages: show the dashboard&apos;s pages</source>
        <translation>页面：显示仪表盘的各页</translation>
    </message>
    <message>
        <source>Points: the taught points of the document</source>
        <translation>点位：文档中示教的点位</translation>
    </message>
    <message>
        <source>Jog: move the robot by hand</source>
        <translation>点动：手动移动机器人</translation>
    </message>
    <message>
        <source>Variables: the document&apos;s variables</source>
        <translation>变量：文档中的变量</translation>
    </message>
    <message>
        <source>Build: write the definitions and reload the controller&apos;s project</source>
        <translation>生成：写入定义并让控制器重新加载工程</translation>
    </message>
    <message>
        <source>Quit the program</source>
        <translation>退出程序</translation>
    </message>
    <message>
        <source>Variables</source>
        <translation>变量</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>点位</translation>
    </message>
</context>
<context>
    <name>Definitions</name>
    <message>
        <source>Two blocks write the routine %1: give them different names.</source>
        <translation>两个块都生成了程序 %1：请给它们不同的名称。</translation>
    </message>
    <message>
        <source>%1: the %2 &quot;%3&quot; is none of %4</source>
        <translation>%1：%2“%3”不是 %4 之一</translation>
    </message>
    <message>
        <source>variable &quot;%1&quot;: the controller reads only names of letters, digits and _ that start with a letter, at most %2 long</source>
        <translation>变量“%1”：控制器只接受由字母、数字和 _ 组成、以字母开头、最长 %2 个字符的名称</translation>
    </message>
    <message>
        <source>variable &quot;%1&quot;: &quot;%2&quot; is not an int</source>
        <translation>变量“%1”：“%2”不是整数</translation>
    </message>
    <message>
        <source>variable &quot;%1&quot;: &quot;%2&quot; is not a double</source>
        <translation>变量“%1”：“%2”不是浮点数</translation>
    </message>
    <message>
        <source>point &quot;%1&quot;: the controller reads only names of letters, digits and _ that start with a letter, at most %2 long with _p or _j added</source>
        <translation>点位“%1”：控制器只接受由字母、数字和 _ 组成、以字母开头、加上 _p 或 _j 后最长 %2 个字符的名称</translation>
    </message>
    <message>
        <source>point &quot;%1&quot;: %2 holds something that is not a number</source>
        <translation>点位“%1”：%2 含有非数字内容</translation>
    </message>
    <message>
        <source>variable &quot;%1&quot;</source>
        <translation>变量“%1”</translation>
    </message>
    <message>
        <source>point &quot;%1&quot;</source>
        <translation>点位“%1”</translation>
    </message>
    <message>
        <source>%1: the controller language has no type &quot;%2&quot;</source>
        <translation>%1：控制器语言没有类型“%2”</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: the note cannot hold a line break or a control character</source>
        <translation>%1：注释不能包含换行符或控制字符</translation>
    </message>
    <message>
        <source>variable &quot;%1&quot;: a string cannot hold a double quote, a line break or a control character</source>
        <translation>变量“%1”：字符串不能包含双引号、换行符或控制字符</translation>
    </message>
    <message>
        <source>variable &quot;%1&quot;: the value cannot hold a line break, a control character or &quot;//&quot;</source>
        <translation>变量“%1”：值不能包含换行符、控制字符或“//”</translation>
    </message>
</context>
<context>
    <name>DefinitionsTableModel</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Translation XYZ(mm)</source>
        <translation>平移 XYZ(mm)</translation>
    </message>
    <message>
        <source>Rotation ABC(%1)</source>
        <translation>旋转 ABC(%1)</translation>
    </message>
    <message>
        <source>Near Joints(%1)</source>
        <translation>参考关节(%1)</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>标签</translation>
    </message>
</context>
<context>
    <name>DialogButtons</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>GraphicsWidget</name>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>模块</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>背景</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>线条</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>Buttons</source>
        <translation>按钮</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Button %1</source>
        <translation>按钮 %1</translation>
    </message>
    <message>
        <source>Button %1: %2</source>
        <translation>按钮 %1：%2</translation>
    </message>
</context>
<context>
    <name>IoMcWidget</name>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>Reading the signals…</source>
        <translation>正在读取信号…</translation>
    </message>
    <message>
        <source>The controller did not list its signals.</source>
        <translation>控制器没有列出它的信号。</translation>
    </message>
</context>
<context>
    <name>JogPanel</name>
    <message>
        <source>Jog</source>
        <translation>点动</translation>
    </message>
    <message>
        <source>Joint</source>
        <translation>关节</translation>
    </message>
    <message>
        <source>Cartesian</source>
        <translation>笛卡尔</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>基座</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Continuous</source>
        <translation>连续</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>坐标系</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>步长</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
</context>
<context>
    <name>JogSession</name>
    <message>
        <source>This controller cannot jog.</source>
        <translation>此控制器不能点动。</translation>
    </message>
    <message>
        <source>The controller did not accept the jog&apos;s settings.</source>
        <translation>控制器未接受点动设置。</translation>
    </message>
    <message>
        <source>The robot is busy: a program or another jog moves it.</source>
        <translation>机器人忙：程序或其他点动正在使其运动。</translation>
    </message>
    <message>
        <source>The robot is at a joint limit or cannot reach further.</source>
        <translation>机器人已到关节极限或无法继续到达。</translation>
    </message>
    <message>
        <source>The power is off.</source>
        <translation>电源已关闭。</translation>
    </message>
    <message>
        <source>Jogging needs manual mode.</source>
        <translation>点动需要手动模式。</translation>
    </message>
    <message>
        <source>The jog stopped: the controller stopped hearing from this panel.</source>
        <translation>点动已停止：控制器不再收到此面板的信号。</translation>
    </message>
    <message>
        <source>The controller did not answer.</source>
        <translation>控制器未应答。</translation>
    </message>
    <message>
        <source>The controller is still busy with the last request.</source>
        <translation>控制器仍在处理上一个请求。</translation>
    </message>
    <message>
        <source>There is no controller to jog.</source>
        <translation>没有可点动的控制器。</translation>
    </message>
    <message>
        <source>The controller did not confirm the stop (%1): use the emergency stop if the robot still moves.</source>
        <translation>控制器未确认停止（%1）：如果机器人仍在运动，请使用急停。</translation>
    </message>
    <message>
        <source>The controller refused to jog: %1.</source>
        <translation>控制器拒绝点动：%1。</translation>
    </message>
</context>
<context>
    <name>McWidget</name>
    <message>
        <source>ModuleConfiguration</source>
        <translation>模块配置</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>代码</translation>
    </message>
    <message>
        <source>Graphics</source>
        <translation>图形</translation>
    </message>
</context>
<context>
    <name>ModuleDialog</name>
    <message>
        <source>Edit Block</source>
        <translation>编辑模块</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>注释</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>组</translation>
    </message>
    <message>
        <source>Signal (IO)</source>
        <translation>信号 (IO)</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>运动</translation>
    </message>
    <message>
        <source>Pallet</source>
        <translation>料盘</translation>
    </message>
    <message>
        <source>Program pointer</source>
        <translation>程序指针</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>脚本</translation>
    </message>
    <message>
        <source>Test run</source>
        <translation>试运行</translation>
    </message>
    <message>
        <source>Variable</source>
        <translation>变量</translation>
    </message>
</context>
<context>
    <name>MotionSession</name>
    <message>
        <source>The point %1 is neither in the document nor in the controller.</source>
        <translation>点位 %1 既不在文档中，也不在控制器中。</translation>
    </message>
    <message>
        <source>The motion program %1 cannot be written: %2</source>
        <translation>无法写入运动程序 %1：%2</translation>
    </message>
    <message>
        <source>The controller has not confirmed the last stop yet: the robot does not start until it does.</source>
        <translation>控制器尚未确认上一次停止：确认之前机器人不会启动。</translation>
    </message>
    <message>
        <source>The connection to the controller was lost: the controller stops the robot on its own; use the emergency stop if the robot still moves.</source>
        <translation>与控制器的连接已断开：控制器会自行停止机器人；如机器人仍在运动，请使用急停。</translation>
    </message>
    <message>
        <source>The target of %1 cannot be written: %2</source>
        <translation>无法写出 %1 的目标：%2</translation>
    </message>
    <message>
        <source>The target of %1 cannot be written in the controller&apos;s program language: this controller kind has no program language.</source>
        <translation>无法用控制器的程序语言写出 %1 的目标：此类控制器没有程序语言。</translation>
    </message>
    <message>
        <source>The offset %1 is not a number: %2</source>
        <translation>偏移 %1 不是数字：%2</translation>
    </message>
    <message>
        <source>The controller did not name its current tool (&quot;%1&quot;).</source>
        <translation>控制器未给出当前工具（“%1”）。</translation>
    </message>
    <message>
        <source>No speed is chosen.</source>
        <translation>未选择速度。</translation>
    </message>
    <message>
        <source>The speed &quot;%1&quot; is not one the controller language can write (v5, v100, ...).</source>
        <translation>速度“%1”不能写成控制器语言（v5、v100……）。</translation>
    </message>
    <message>
        <source>The controller did not name its current tool.</source>
        <translation>控制器未给出当前工具。</translation>
    </message>
    <message>
        <source>The motion program was not loaded: %1.</source>
        <translation>运动程序未加载：%1。</translation>
    </message>
    <message>
        <source>The program pointer is not on the motion: %1.</source>
        <translation>程序指针未指向运动：%1。</translation>
    </message>
    <message>
        <source>The controller did not confirm the stop (%1): use the emergency stop if the robot still moves.</source>
        <translation>控制器未确认停止（%1）：如果机器人仍在运动，请使用急停。</translation>
    </message>
    <message>
        <source>The robot does not move: %1.</source>
        <translation>机器人不运动：%1。</translation>
    </message>
    <message>
        <source>The move-to is closed and the controller reloaded its project: the program pointer is cleared. Set it again before a test run.</source>
        <translation>运动到点已关闭，控制器已重新加载工程：程序指针已清除。试运行前请重新设置。</translation>
    </message>
    <message>
        <source>The controller refused its project:
%1</source>
        <translation>控制器拒绝了其工程：
%1</translation>
    </message>
</context>
<context>
    <name>MoveMcWidget</name>
    <message>
        <source>Type</source>
        <translation>运动类型</translation>
    </message>
    <message>
        <source>Move J</source>
        <translation>轴运动</translation>
    </message>
    <message>
        <source>Move L</source>
        <translation>直线运动</translation>
    </message>
    <message>
        <source>Move C</source>
        <translation>弧线运动</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>运动参数</translation>
    </message>
    <message>
        <source>fine</source>
        <translation>无转弯区</translation>
    </message>
    <message>
        <source>Waypoints</source>
        <translation>路点设置</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>单个</translation>
    </message>
    <message>
        <source>Multiple</source>
        <translation>多个</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>路点</translation>
    </message>
    <message>
        <source>Refresh to current</source>
        <translation>更新为当前位置</translation>
    </message>
    <message>
        <source>Edit manually</source>
        <translation>手动编辑</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>偏移</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Move here</source>
        <translation>运动至该点</translation>
    </message>
</context>
<context>
    <name>MoveToDialog</name>
    <message>
        <source>Move to</source>
        <translation>移动到点位</translation>
    </message>
    <message>
        <source>Move J</source>
        <translation>轴运动</translation>
    </message>
    <message>
        <source>Move L</source>
        <translation>直线运动</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>运动类型</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>路点</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>偏移</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>当前</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Start Moving</source>
        <translation>开始运动</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>Operation</name>
    <message>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>生成</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Add Page</source>
        <translation>添加页面</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Edit Page</source>
        <translation>编辑页面</translation>
    </message>
    <message>
        <source>Del Page</source>
        <translation>删除页面</translation>
    </message>
    <message>
        <source>Add Module</source>
        <translation>添加模块</translation>
    </message>
    <message>
        <source>Del Module</source>
        <translation>删除模块</translation>
    </message>
    <message>
        <source>Move Up Module</source>
        <translation>上移模块</translation>
    </message>
    <message>
        <source>Move Down Module</source>
        <translation>下移模块</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
</context>
<context>
    <name>PPSetMcWidget</name>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>Func</source>
        <translation>函数</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>PPToMain</source>
        <translation>指针到 Main</translation>
    </message>
    <message>
        <source>PPToFunc</source>
        <translation>指针到函数</translation>
    </message>
    <message>
        <source>PPToLine</source>
        <translation>指针到行</translation>
    </message>
</context>
<context>
    <name>PageDialog</name>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
</context>
<context>
    <name>PalletPattern</name>
    <message>
        <source>The number of rows must be between 1 and %1.</source>
        <translation>行数必须在 1 到 %1 之间。</translation>
    </message>
    <message>
        <source>The number of columns must be between 1 and %1.</source>
        <translation>列数必须在 1 到 %1 之间。</translation>
    </message>
    <message>
        <source>The number of layers must be between 1 and %1.</source>
        <translation>层数必须在 1 到 %1 之间。</translation>
    </message>
    <message>
        <source>A pallet of several layers needs a layer height above 0 mm.</source>
        <translation>多层料盘的层高必须大于 0 mm。</translation>
    </message>
    <message>
        <source>The approach height must be above 0 mm.</source>
        <translation>接近高度必须大于 0 mm。</translation>
    </message>
    <message>
        <source>The speed must be at least 1 mm/s.</source>
        <translation>速度至少为 1 mm/s。</translation>
    </message>
    <message>
        <source>Teach the origin.</source>
        <translation>请示教原点。</translation>
    </message>
    <message>
        <source>Teach the end of the first row.</source>
        <translation>请示教第一行的末端。</translation>
    </message>
    <message>
        <source>Teach the end of the first column.</source>
        <translation>请示教第一列的末端。</translation>
    </message>
    <message>
        <source>Teach the far corner.</source>
        <translation>请示教对角点。</translation>
    </message>
    <message>
        <source>The end of the first row is where the origin is.</source>
        <translation>第一行的末端与原点重合。</translation>
    </message>
    <message>
        <source>The end of the first column is where the origin is.</source>
        <translation>第一列的末端与原点重合。</translation>
    </message>
    <message>
        <source>The corners are not square: the first row and the first column meet at %1° (at most %2° from a right angle).</source>
        <translation>角点不成直角：第一行与第一列的夹角为 %1°（与直角最多相差 %2°）。</translation>
    </message>
    <message>
        <source>The far corner lies %1 mm from where the other three corners put it (at most %2 mm).</source>
        <translation>对角点与另外三个角点确定的位置相差 %1 mm（最多 %2 mm）。</translation>
    </message>
    <message>
        <source>slot %1 (row %2, column %3, layer %4)</source>
        <translation>第 %1 个位置（第 %2 行，第 %3 列，第 %4 层）</translation>
    </message>
    <message>
        <source>The controller language cannot declare the pallet %1.</source>
        <translation>控制器语言无法声明料盘 %1。</translation>
    </message>
</context>
<context>
    <name>PalletView</name>
    <message>
        <source>Layer %1 of %2, seen from above</source>
        <translation>俯视：第 %1 层，共 %2 层</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The test run did not start: another program is running on the controller.</source>
        <translation>试运行未开始：控制器上有其他程序正在运行。</translation>
    </message>
    <message>
        <source>Switch the controller to manual mode and power on.</source>
        <translation>请将控制器切换到手动模式并上电。</translation>
    </message>
    <message>
        <source>The test run did not start: the controller is not in manual mode. %1</source>
        <translation>试运行未开始：控制器不在手动模式。%1</translation>
    </message>
    <message>
        <source>The test run did not start: the power is off. %1</source>
        <translation>试运行未开始：控制器未上电。%1</translation>
    </message>
    <message>
        <source>The test run did not start: there is no controller.</source>
        <translation>试运行未开始：没有控制器。</translation>
    </message>
    <message>
        <source>The controller has no signal %1.</source>
        <translation>控制器没有信号 %1。</translation>
    </message>
    <message>
        <source>The variable %1 is neither in the document nor in the controller.</source>
        <translation>变量 %1 既不在文档中，也不在控制器中。</translation>
    </message>
    <message>
        <source>The variable %1 of type %2 has no step.</source>
        <translation>类型为 %2 的变量 %1 没有步长。</translation>
    </message>
    <message>
        <source>This controller kind cannot set the program pointer to main: use a program pointer to a function (main in its module file).</source>
        <translation>此类控制器无法将程序指针设到 main：请使用指向函数的程序指针（模块文件中的 main）。</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>运动</translation>
    </message>
    <message>
        <source>MoveJ</source>
        <translation>轴运动</translation>
    </message>
    <message>
        <source>MoveL</source>
        <translation>直线运动</translation>
    </message>
    <message>
        <source>MoveC</source>
        <translation>弧线运动</translation>
    </message>
    <message>
        <source>Speed v%1 Stop here</source>
        <translation>速度v%1 停止</translation>
    </message>
    <message>
        <source>Speed v%1 Turning Zone %2</source>
        <translation>速度v%1 转弯区%2</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Variable Assignment</source>
        <translation>变量赋值</translation>
    </message>
    <message>
        <source>%1 = %2 %3</source>
        <translation>%1 等于 %2 %3</translation>
    </message>
    <message>
        <source>%1 := %2 %3</source>
        <translation>%1 是 %2 %3</translation>
    </message>
    <message>
        <source>Program Pointer to Main</source>
        <translation>程序指针到Main</translation>
    </message>
    <message>
        <source>Program Pointer to Function</source>
        <translation>程序指针到函数</translation>
    </message>
    <message>
        <source>Program Pointer to Line</source>
        <translation>程序指针到行</translation>
    </message>
    <message>
        <source>Pallet</source>
        <translation>料盘</translation>
    </message>
    <message>
        <source>The pallet name &quot;%1&quot; cannot name its program: use letters, digits and &apos;_&apos;, starting with a letter, at most %2 characters.</source>
        <translation>料盘名“%1”不能用作程序名：只能用字母、数字和“_”，以字母开头，最多 %2 个字符。</translation>
    </message>
    <message>
        <source>The pallet %1 cannot be built: %2</source>
        <translation>料盘 %1 不能生成程序：%2</translation>
    </message>
    <message>
        <source>Calibrate the pallet first.</source>
        <translation>请先校准料盘。</translation>
    </message>
    <message>
        <source>Not calibrated: press Calibrate</source>
        <translation>未校准：请按“四点校准”</translation>
    </message>
    <message>
        <source>%1 × %2 × %3, next slot %4 of %5</source>
        <translation>%1 × %2 × %3，下一个位置 %4/%5</translation>
    </message>
    <message>
        <source>Empty name</source>
        <translation>未指定名称</translation>
    </message>
    <message>
        <source>Current Name : %1</source>
        <translation>当前名称：%1</translation>
    </message>
    <message>
        <source>Current Status : %1</source>
        <translation>当前状态：%1</translation>
    </message>
    <message>
        <source>The signal %1 was not switched: %2.</source>
        <translation>信号 %1 未切换：%2。</translation>
    </message>
    <message>
        <source>The controller does not know the pallet %1 yet: build the dashboard first.</source>
        <translation>控制器尚不知道托盘 %1：请先编译仪表盘。</translation>
    </message>
    <message>
        <source>The pallet %1 was not reset to its first slot: %2.</source>
        <translation>托盘 %1 未复位到第一个位置：%2。</translation>
    </message>
    <message>
        <source>The controller did not read the program pointer back: %1.</source>
        <translation>控制器未读回程序指针：%1。</translation>
    </message>
    <message>
        <source>The program pointer is not on main: %1.</source>
        <translation>程序指针未指向 main：%1。</translation>
    </message>
    <message>
        <source>The program pointer is not on %1: %2.</source>
        <translation>程序指针未指向 %1：%2。</translation>
    </message>
    <message>
        <source>The test run did not start: %1.</source>
        <translation>试运行未启动：%1。</translation>
    </message>
    <message>
        <source>A move-to is prepared: close it first.</source>
        <translation>运动到点已准备就绪：请先关闭它。</translation>
    </message>
    <message>
        <source>The controller did not confirm the stop of the test run: %1.</source>
        <translation>控制器未确认试运行的停止：%1。</translation>
    </message>
    <message>
        <source>The controller did not take the new value of the variable %1: %2.</source>
        <translation>控制器未接受变量 %1 的新值：%2。</translation>
    </message>
</context>
<context>
    <name>RefreshPostureDialog</name>
    <message>
        <source>Refresh Posture</source>
        <translation>更新点位</translation>
    </message>
    <message>
        <source>Cartesian Positon</source>
        <translation>笛卡尔位置</translation>
    </message>
    <message>
        <source>Joint Positon</source>
        <translation>关节位置</translation>
    </message>
    <message>
        <source>Point Error</source>
        <translation>点位错误</translation>
    </message>
    <message>
        <source>Point name exists!</source>
        <translation>点位名称已存在！</translation>
    </message>
    <message>
        <source>The robot&apos;s posture could not be read: the controller does not answer.</source>
        <translation>无法读取机器人位姿：控制器没有应答。</translation>
    </message>
    <message>
        <source>The point could not be written to the controller.</source>
        <translation>无法将点位写入控制器。</translation>
    </message>
    <message>
        <source>X (mm)</source>
        <translation>X (mm)</translation>
    </message>
    <message>
        <source>Y (mm)</source>
        <translation>Y (mm)</translation>
    </message>
    <message>
        <source>Z (mm)</source>
        <translation>Z (mm)</translation>
    </message>
    <message>
        <source>A (°)</source>
        <translation>A (°)</translation>
    </message>
    <message>
        <source>B (°)</source>
        <translation>B (°)</translation>
    </message>
    <message>
        <source>C (°)</source>
        <translation>C (°)</translation>
    </message>
    <message>
        <source>J%1 (°)</source>
        <translation>J%1 (°)</translation>
    </message>
    <message>
        <source>The point %1 could not be stored in the document.</source>
        <translation>无法将点位 %1 保存到文档中。</translation>
    </message>
</context>
<context>
    <name>TestRunMcWidget</name>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
</context>
<context>
    <name>TitleWidget</name>
    <message>
        <source>Logo</source>
        <translation>标志</translation>
    </message>
    <message>
        <source>not built</source>
        <translation>未构建</translation>
    </message>
    <message>
        <source>The controller does not run the definitions of this document as it stands: build before running the robot.</source>
        <translation>控制器运行的不是本文档当前的定义：运行机器人前请先构建。</translation>
    </message>
</context>
<context>
    <name>VarDialog</name>
    <message>
        <source>Update Variable</source>
        <translation>更新变量</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>文本标签</translation>
    </message>
    <message>
        <source>Definitions</source>
        <translation>定义</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>int</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>double</source>
        <translation>浮点数</translation>
    </message>
    <message>
        <source>string</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Var Error</source>
        <translation>变量错误</translation>
    </message>
    <message>
        <source>Var name exists!</source>
        <translation>变量名已存在！</translation>
    </message>
    <message>
        <source>The controller did not take %1 (%2)</source>
        <translation>控制器未接受 %1（%2）</translation>
    </message>
    <message>
        <source>The variable %1 could not be stored in the document.</source>
        <translation>变量 %1 无法存入文档。</translation>
    </message>
</context>
<context>
    <name>VarMcWidget</name>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>步长</translation>
    </message>
    <message>
        <source>Equals</source>
        <translation>等于</translation>
    </message>
    <message>
        <source>Edit Definition</source>
        <translation>编辑变量定义</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
</context>
<context>
    <name>XCustom</name>
    <message>
        <source>xCustom</source>
        <translation>xCustom</translation>
    </message>
</context>
</TS>
