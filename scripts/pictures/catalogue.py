"""Every picture of the site: its name, size, label and kind.

Most pages write their pictures without width and height, so the size given here is the size shown.
"""

from typing import Callable, NamedTuple, Optional

from . import scenery, symbols, theme, toolbar
from .canvas import Canvas
from .labels import (
    approve_button,
    caption,
    folding_bar,
    heading,
    main_button,
    marker,
    plain_button,
    warning_button,
)


class Picture(NamedTuple):
    """A kind is a function that draws on a canvas, and is given the label if there is one."""

    path: str
    size: tuple[int, int]
    label: Optional[str]
    kind: Callable

    def draw(self):
        canvas = Canvas(self.size)
        if self.label is None:
            self.kind(canvas)
        else:
            self.kind(canvas, self.label)
        return canvas


# The advanced search's entry also stands in an 80-pixel cell of the home page.
MENU = (80, 26)
BUTTON = (68, 24)
WIDE_BUTTON = (80, 24)
# For the 70-pixel columns of 30-pixel list rows, and beside one-line fields.
SMALL_BUTTON = (46, 22)
# Odd, so that the 11 pixels of a character lie in its exact middle.
MARKER = (17, 15)
TOOL = (20, 20)

_ROWS = [
    # The frame and the rules
    ("favicon.ico", (48, 48), None, symbols.emblem),
    ("images/top.jpg", (1002, 145), "Vardello 公文签收系统", scenery.banner),
    ("images/top_line.jpg", (1002, 4), None, scenery.strip),
    ("images/bottom.jpg", (1002, 80), None, scenery.footer),
    ("images/htwjhongxian.jpg", (870, 26), None, scenery.red_rule),
    ("images/htwjhuixian.gif", (870, 2), None, scenery.grey_rule),
    ("images/BG_line.gif", (3, 60), None, scenery.dotted_rule),
    # Headings and captions
    ("images/dl.jpg", (250, 25), "用户登录", heading),
    ("images/qs.jpg", (250, 25), "用户签收", heading),
    ("images/qtqs.gif", (220, 26), "签收详情", folding_bar),
    ("images/qtfk.gif", (220, 26), "反馈详情", folding_bar),
    ("images/gl.gif", (100, 20), "按部门过滤", caption),
    # The administration menu
    ("images/ht_qjpz.gif", MENU, "全局配置", main_button),
    ("images/ht_zjyh.gif", MENU, "增加用户", main_button),
    ("images/ht_scyh.gif", MENU, "删除用户", main_button),
    ("images/ht_bjyh.gif", MENU, "编辑用户", main_button),
    ("images/ht_bjjg.gif", MENU, "编辑机构", main_button),
    ("images/ht_type.gif", MENU, "编辑类型", main_button),
    ("images/ht_qlfj.gif", MENU, "清理附件", main_button),
    ("images/ht_fksh.gif", MENU, "反馈审核", main_button),
    ("images/ht_tjgw.gif", MENU, "添加公文", main_button),
    ("images/ht_bjgw.gif", MENU, "编辑公文", main_button),
    ("images/ht_gwlb.gif", MENU, "公文列表", main_button),
    ("images/gjss.gif", MENU, "高级搜索", main_button),
    ("images/ht_xgmm.gif", MENU, "修改密码", main_button),
    ("images/ht_aqtc.gif", MENU, "安全退出", plain_button),
    # Buttons of forms and boxes
    ("images/adl.gif", BUTTON, "登录", main_button),
    ("images/aqs.gif", BUTTON, "签收", main_button),
    ("images/fk.gif", BUTTON, "反馈", main_button),
    ("images/mqd.gif", BUTTON, "确定", main_button),
    ("images/tj.gif", BUTTON, "提交", main_button),
    ("images/zj.gif", BUTTON, "增加", main_button),
    ("images/atc.gif", BUTTON, "退出", plain_button),
    ("images/ct.gif", BUTTON, "重填", plain_button),
    ("images/cz.gif", BUTTON, "重置", plain_button),
    ("images/fh.gif", BUTTON, "返回", plain_button),
    ("images/add.gif", BUTTON, "添加 →", plain_button),
    ("images/del.gif", BUTTON, "← 移除", plain_button),
    ("images/delall.gif", WIDE_BUTTON, "全部移除", warning_button),
    ("images/tjgw.gif", WIDE_BUTTON, "提交公文", main_button),
    ("images/qrxg.gif", WIDE_BUTTON, "确认修改", main_button),
    ("images/djck.gif", WIDE_BUTTON, "点击查看", main_button),
    ("images/ksql.gif", WIDE_BUTTON, "开始清理", main_button),
    ("images/jxql.gif", WIDE_BUTTON, "继续清理", main_button),
    ("images/tjfj.gif", WIDE_BUTTON, "添加附件", plain_button),
    ("images/xgfj.gif", WIDE_BUTTON, "修改附件", plain_button),
    ("images/Printa.gif", WIDE_BUTTON, "打印预览", plain_button),
    ("images/Printb.gif", WIDE_BUTTON, "打印公文", main_button),
    ("images/qsing.gif", (140, 26), "正在签收的公文", main_button),
    ("images/downtdl.gif", (205, 30), "下载 Tindrel 公文提醒程序", plain_button),
    # Buttons of list rows, pagers and one-line forms
    ("images/xg.gif", SMALL_BUTTON, "修改", main_button),
    ("images/xg1.gif", SMALL_BUTTON, "修改", main_button),
    ("images/qd.gif", SMALL_BUTTON, "确定", main_button),
    ("images/search.gif", SMALL_BUTTON, "搜索", main_button),
    ("images/sh.gif", SMALL_BUTTON, "审核", main_button),
    ("images/login.gif", SMALL_BUTTON, "登录", main_button),
    ("images/tg.gif", SMALL_BUTTON, "通过", approve_button),
    ("images/ck.gif", SMALL_BUTTON, "查看", plain_button),
    ("images/zd.gif", SMALL_BUTTON, "置顶", plain_button),
    ("images/xd.gif", SMALL_BUTTON, "消顶", plain_button),
    ("images/go.gif", SMALL_BUTTON, "跳转", plain_button),
    ("images/goto.gif", SMALL_BUTTON, "跳转", plain_button),
    ("images/Return.gif", SMALL_BUTTON, "返回", plain_button),
    ("images/delete.gif", SMALL_BUTTON, "删除", warning_button),
    ("images/pb.gif", SMALL_BUTTON, "屏蔽", warning_button),
    # Markers and signs
    ("images/dzd.gif", MARKER, "顶", marker(theme.NAVY)),
    ("images/fujian.gif", MARKER, "附", marker(theme.SLATE)),
    ("images/mi.gif", MARKER, "密", marker(theme.RED)),
    ("images/qsxs.gif", MARKER, "限", marker(theme.AMBER)),
    ("images/fkxs.gif", MARKER, "馈", marker(theme.BLUE)),
    ("images/new.gif", MARKER, "新", marker(theme.GREEN)),
    ("images/cuo.gif", (18, 18), None, symbols.refusal),
    ("images/fdj.gif", (18, 18), None, symbols.magnifier),
    ("images/tdl.gif", (16, 16), None, symbols.bell),
    ("images/Close.gif", (18, 18), None, symbols.close),
    # The editor, whose page fixes these sizes
    ("Editor/place.gif", (1, 1), None, symbols.nothing),
    ("Editor/images/bg.gif", (4, 31), None, toolbar.background),
    ("Editor/images/line.gif", (2, 20), None, toolbar.separator),
    ("Editor/images/editor.gif", (212, 31), "Vardello 公文编辑器", toolbar.title),
    ("Editor/images/1.gif", TOOL, None, toolbar.cut),
    ("Editor/images/2.gif", TOOL, None, toolbar.copy),
    ("Editor/images/3.gif", TOOL, None, toolbar.paste),
    ("Editor/images/4.gif", (25, 20), None, toolbar.font_face),
    ("Editor/images/5.gif", (25, 20), None, toolbar.font_size),
    ("Editor/images/6.gif", TOOL, None, toolbar.bold),
    ("Editor/images/7.gif", TOOL, None, toolbar.italic),
    ("Editor/images/8.gif", TOOL, None, toolbar.underline),
    ("Editor/images/9.gif", TOOL, None, toolbar.alignment(short_line_left=3)),
    ("Editor/images/10.gif", TOOL, None, toolbar.alignment(short_line_left=6)),
    ("Editor/images/11.gif", TOOL, None, toolbar.alignment(short_line_left=9)),
    ("Editor/images/12.gif", TOOL, None, toolbar.numbered_list),
    ("Editor/images/13.gif", TOOL, None, toolbar.bulleted_list),
    ("Editor/images/14.gif", TOOL, None, toolbar.indentation(arrow_base=7, arrow_tip=2)),
    ("Editor/images/15.gif", TOOL, None, toolbar.indentation(arrow_base=2, arrow_tip=7)),
    ("Editor/images/16.gif", (23, 20), None, toolbar.text_colour),
    ("Editor/images/17.gif", (24, 20), None, toolbar.background_colour),
    ("Editor/images/18.gif", (21, 20), None, toolbar.link),
    ("Editor/images/19.gif", (21, 20), None, toolbar.photograph),
]

PICTURES = [Picture(*row) for row in _ROWS]
