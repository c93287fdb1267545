"""end_to_end_test.py SERVER TINDREL_UNDER_TEST: a unit's day with Tindrel, on a real desktop and the real site."""

import contextlib
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from rig import PATIENCE, Screen, Site, Tindrel, TlsFront, make_private_authority, wait_for

SERVER, PROGRAM = (Path(argument).resolve() for argument in sys.argv[1:3])

# The titles of the windows.
WELCOME = "*]提示您："
WINDOW = "Tindrel[*"
NOTICE = "Tindrel提示您："
PAGE_ALERT = "网页提示"
DOCUMENT = "Vardello >> [通知]*"
SAVE_AS = "另存为"

LEFT, RIGHT = 1, 3
POLL_SECONDS = 3  # The hurried notifier's

# Whether all of the page lies within the window's 273 x 227 pixels, which show only part of its browser.
FITS = ("[...document.body.querySelectorAll('*')].map(e => e.getBoundingClientRect())"
        ".every(box => box.right <= 273 && box.bottom <= 227)")


class Day(unittest.TestCase):
    def setUp(self):
        self.stack = self.enterContext(contextlib.ExitStack())
        self.home = Path(self.stack.enter_context(tempfile.TemporaryDirectory(ignore_cleanup_errors=True)))
        self.screen = Screen(self.stack, self.home)
        self.site = Site(self.stack, SERVER, self.home / "data")
        self.add_unit()

        self.program = shutil.copy(PROGRAM, self.home)
        (self.home / "TNDRL.INI").write_text(
            f"[TNDRL]\r\nLOGIN={self.site.address}zxadmin.asp\r\nPLOVA={self.site.address}zxPLOVA.asp\r\n")

    def be_alerted_to_a_classified_document(self):
        self.start()
        self.sign_in()
        self.close_to_the_icon()
        self.publish_a_classified_document()
        self.tindrel.confirm_box(NOTICE, "有公文需要您签收，请您及时签收！")
        self.screen.window(WINDOW)

    def test_a_unit_is_alerted_and_signs_for_a_classified_document(self):
        self.be_alerted_to_a_classified_document()
        self.be_alerted_again_when_minimised()
        self.open_the_document()
        self.save_its_attachment()
        self.sign_for_it()
        self.have_a_second_copy_refused()
        self.be_shut_out_by_the_address_gate()
        self.see_the_count_again_once_the_gate_is_lifted()
        self.see_the_count_again_after_a_load_that_failed()
        self.be_asked_to_sign_in_again_after_the_site_was_down()
        self.exit_from_the_icon()
        self.start_after_a_crash_and_log_off()

    def test_behind_a_tls_front_whose_ca_only_the_users_own_store_trusts(self):
        """As desktops have an organisation's CA: in the user's store, which the window reads, not in the system's.
        Then the unit is told at the icon, for each reason, when the poll cannot tell whether documents wait."""
        own, stranger = (make_private_authority(self.home / name) for name in ("own", "stranger"))
        store = self.home / ".pki" / "nssdb"
        store.mkdir(parents=True)
        for arguments in (["-N", "--empty-password"],
                          ["-A", "-n", "Organisation CA", "-t", "C,,", "-i", own / "ca.pem"]):
            subprocess.run(["certutil", "-d", f"sql:{store}", *arguments], check=True, timeout=PATIENCE)
        self.site = Site(self.stack, SERVER, self.home / "behind-the-front", settings="ProxyAddresses = 127.0.0.1\n")
        self.add_unit()
        front = TlsFront(self.stack, self.site, self.home / "front")
        front.start(own)
        (self.home / "TNDRL.INI").write_text(
            f"[TNDRL]\r\nLOGIN={front.address}zxadmin.asp\r\nPLOVA={front.address}zxPLOVA.asp\r\n")

        self.be_alerted_to_a_classified_document()
        self.close_to_the_icon()

        for change, said in [
            (lambda: self.switch_the_address_gate("True"), "站点禁止本机的IP [ 127.0.0.1 ] 访问。"),
            (front.stop, "站点没有应答。"),
            (lambda: front.start(stranger), "本机不信任站点的证书。"),
        ]:
            change()
            self.tindrel.wait_for_icon_message(said)
            # For a person to look at, when TINDREL_PICTURES names a folder.
            if pictures := os.environ.get("TINDREL_PICTURES"):
                self.tindrel.take_picture(Path(pictures, f"{said.split('。')[0]}.png"))

        front.stop()
        front.start(own)
        self.switch_the_address_gate("False")
        self.tindrel.confirm_box(NOTICE, "有公文需要您签收，请您及时签收！")
        self.screen.window(WINDOW)

    def test_a_name_that_the_site_does_not_list_is_refused_by_name_in_the_window(self):
        unlisted = self.site.address.replace("127.0.0.1", "unit.localhost")  # which the browser finds itself
        (self.home / "TNDRL.INI").write_text(f"[TNDRL]\r\nLOGIN={unlisted}zxadmin.asp\r\n")
        self.start()
        self.tindrel.wait_for_text(WINDOW, "本站点不以 [ unit.localhost ] 这个名称提供服务。")
        self.assertTrue(self.tindrel.evaluate(WINDOW, FITS))

    def test_a_page_whose_own_refresh_does_not_come_is_refreshed_by_the_window(self):
        """As when the engine holds back the timers of a hidden page: here the page stops its own refresh."""
        delay = 3
        served = self.serve({
            "/late.html": f'<meta http-equiv="refresh" content="{delay}; url=next.html">'
                          '<body onload="setTimeout(() => window.stop())">',
            "/next.html": "<body>refreshed</body>",
        })
        (self.home / "TNDRL.INI").write_text(f"[TNDRL]\r\nLOGIN={served.address}late.html\r\n")
        self.start()
        self.tindrel.wait_for_text(WINDOW, "refreshed")
        self.assertLessEqual(served.times["/next.html"] - served.times["/late.html"], delay + 2)

    def serve(self, pages):
        """A web server on loopback with these pages; it notes when each was last asked for."""
        class Pages(http.server.BaseHTTPRequestHandler):
            times = {}

            def do_GET(self):
                self.times[self.path] = time.monotonic()
                body = pages.get(self.path, "").encode()
                self.send_response(200 if self.path in pages else 404)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        server = self.stack.enter_context(http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.stack.callback(server.shutdown)
        Pages.address = f"http://127.0.0.1:{server.server_port}/"
        return Pages

    def add_unit(self):
        self.site.post("insert_user.asp?doing=add", user="yizhong", user_name="第一中学", pass1="secret",
                       pass2="secret", no="1", user_class="1", bumeng="")

    def switch_the_address_gate(self, on):
        self.site.post("config.asp?qj=yes", yzm="False", fw=on, qs="False", fk="False")

    def launch(self):
        return Tindrel(self.stack, self.screen, self.program)

    def start(self):
        self.tindrel = self.launch()
        self.tindrel.confirm_box(WELCOME, "欢迎您使用 [Tindrel]")
        self.assertEqual(self.screen.size(self.screen.window(WINDOW)), (273, 227))

    def sign_in(self, then="没有公文需要您签收！"):
        self.tindrel.type(WINDOW, "[name=user]", "yizhong")
        self.tindrel.type(WINDOW, "[name=password]", "secret")
        self.tindrel.click(WINDOW, "[name=btnEnter]")
        self.tindrel.wait_for_text(WINDOW, then)

    def close_to_the_icon(self):
        self.screen.press(WINDOW, "alt+F4")
        self.screen.wait_until_gone(WINDOW)

    def publish_a_classified_document(self):
        self.site.upload("rota.doc", "who is on duty")
        self.site.post("add_to.asp", userall="yes", LX="通知", LB="1", title="关于寒假值班安排的通知",
                       text_all="只限收文单位阅读", fs="0", sm="1", qsqy="0", fk="0")

    def be_alerted_again_when_minimised(self):
        """The window manager offers a minimise button, although the window asks for none."""
        self.screen.xdotool("windowminimize", "--sync", self.screen.window(WINDOW))
        self.tindrel.confirm_box(NOTICE, "有公文需要您签收，请您及时签收！")
        self.screen.window(WINDOW)

    def reload(self):
        """Does what the status page does by itself after five minutes."""
        self.tindrel.evaluate(WINDOW, "setTimeout(() => location.reload(), 200)")

    def open_the_document(self):
        self.tindrel.wait_for_text(WINDOW, "没有公文需要您签收！")  # The poll has left the page alone.
        self.reload()
        self.tindrel.click(WINDOW, "a[href^=zxqsno]")
        self.tindrel.click(WINDOW, "a[href^=qtdisp]")
        self.tindrel.wait_for_text(DOCUMENT, "只限收文单位阅读")

    def save_its_attachment(self):
        self.tindrel.click(DOCUMENT, "a[href^=upfile]")
        self.screen.press(SAVE_AS, "Return")
        wait_for("the attachment", lambda: [file.read_text() for file in self.home.glob("*.doc")] == ["who is on duty"])

    def sign_for_it(self):
        self.tindrel.click(DOCUMENT, "#t1 img")
        self.tindrel.type(DOCUMENT, "[name=用户名]", "yizhong")
        self.tindrel.type(DOCUMENT, "[name=密码]", "mistyped")
        self.tindrel.evaluate(DOCUMENT, "document.form1.签收人.value = '王芳'")  # No input method runs here.
        self.tindrel.click(DOCUMENT, "[name=btnEnter]")
        self.tindrel.confirm_box(PAGE_ALERT, "密码错误")
        # The refusal goes back to the document, which must show the form as the unit left it.
        form = ("location.pathname == '/qtdisp.asp' && document.readyState == 'complete' && [getComputedStyle("
                "document.getElementById('c1')).display, document.form1.用户名.value, document.form1.签收人.value]")
        self.assertEqual(wait_for("the document again", lambda: self.tindrel.evaluate(DOCUMENT, form)),
                         ["block", "yizhong", "王芳"])
        self.tindrel.evaluate(DOCUMENT, "document.form1.密码.value = ''")  # Browsers differ on keeping it.
        self.tindrel.type(DOCUMENT, "[name=密码]", "secret")
        self.tindrel.click(DOCUMENT, "[name=btnEnter]")
        self.tindrel.confirm_box(PAGE_ALERT, "您已成功签收本公文！")
        self.screen.press(DOCUMENT, "alt+F4")
        self.screen.wait_until_gone(DOCUMENT)

    def have_a_second_copy_refused(self):
        second = self.launch()
        second.confirm_box(NOTICE, "Tindrel已经运行，请勿重复运行！")
        self.assertEqual(second.process.wait(PATIENCE), 0)
        self.assertEqual(len(self.screen.windows(WINDOW)), 1)

    def be_shut_out_by_the_address_gate(self):
        self.switch_the_address_gate("True")
        self.reload()
        self.tindrel.confirm_box(PAGE_ALERT, "已被禁止访问")
        self.screen.wait_until_gone(WINDOW)
        # Hidden, not closed: the page counts its window as closed, and so leads it nowhere else.
        self.assertTrue(self.tindrel.evaluate(WINDOW, "window.closed"))
        self.assertTrue(self.tindrel.evaluate(WINDOW, "location.href").startswith(self.site.address))
        # Brought back from the icon, it says what to do.
        self.screen.click_icon(LEFT)
        self.screen.window(WINDOW)
        self.tindrel.wait_for_text(WINDOW, "请将您的IP发送给管理员，开启您的访问权限！")
        self.assertTrue(self.tindrel.evaluate(WINDOW, FITS))
        self.close_to_the_icon()

    def see_the_count_again_once_the_gate_is_lifted(self):
        """The refusal never refreshes itself, so it is the poll that finds the site open again."""
        self.switch_the_address_gate("False")
        self.publish_a_classified_document()
        self.tindrel.confirm_box(NOTICE, "有公文需要您签收，请您及时签收！")
        self.screen.window(WINDOW)
        self.tindrel.wait_for_text(WINDOW, "现有[1]篇公文，需要您签收！")

    def see_the_count_again_after_a_load_that_failed(self):
        """As when the status page refreshes itself while the network is down."""
        with socket.socket() as unused:
            unused.bind(("127.0.0.1", 0))
            nowhere = f"http://127.0.0.1:{unused.getsockname()[1]}/zxPLOVA.asp"
        steps = self.tindrel.evaluate(WINDOW, f"location.href = {json.dumps(nowhere)}; history.length")
        # Two steps on: the failure's own page, and then the status page that the next poll brought back.
        back = f"history.length > {steps + 1} && location.href"
        self.assertEqual(wait_for("a step back to the site", lambda: self.tindrel.evaluate(WINDOW, back)),
                         self.site.address + "zxPLOVA.asp")
        self.tindrel.wait_for_text(WINDOW, "现有[1]篇公文，需要您签收！")

    def be_asked_to_sign_in_again_after_the_site_was_down(self):
        """A restart ends every session, and then silence would say that nothing waits."""
        self.close_to_the_icon()
        self.site.stop()
        self.reload()
        wait_for("the page to fail", lambda: not self.tindrel.evaluate(WINDOW, "!!document.getElementById('c1')"))
        time.sleep(2 * POLL_SECONDS)
        self.site.restart()
        self.screen.window(WINDOW)
        self.tindrel.wait_for_text(WINDOW, "用户名：")
        self.assertEqual(self.tindrel.boxes(), [])
        self.sign_in(then="现有[1]篇公文，需要您签收！")
        self.close_to_the_icon()
        self.tindrel.confirm_box(NOTICE, "有公文需要您签收，请您及时签收！")
        self.screen.window(WINDOW)

    def exit_from_the_icon(self):
        self.screen.click_icon(LEFT)
        self.screen.window(WINDOW)
        self.screen.click_icon(RIGHT)
        self.tindrel.wait_for_box("退出[Tindrel]")
        self.screen.xdotool("key", "Down", "Return")
        self.assertEqual(self.tindrel.process.wait(PATIENCE), 0)

    def start_after_a_crash_and_log_off(self):
        self.start()
        self.tindrel.process.kill()
        self.screen.wait_until_gone(WINDOW)
        self.start()
        self.tindrel.log_off()
        self.assertEqual(self.tindrel.process.wait(PATIENCE), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
