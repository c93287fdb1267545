"""A visitor of the site: one kept-alive connection and its cookies."""

import http.client
from urllib.parse import urlencode

from bench import BenchError, dataset

CHARSET = "gbk"
ERROR_LINE = " Routine : "


def require_page(path, answer, texts):
    """Fails unless the answer holds all the texts and no error line."""
    page = answer.decode(CHARSET)
    missing = [text for text in texts if text not in page]
    if missing or ERROR_LINE in page:
        raise BenchError(f"{path} is not the real page (missing: {missing}); it ends in {page[-300:]!r}")


class Client:
    def __init__(self, port, account=None, source="127.0.0.1"):
        self._connection = http.client.HTTPConnection(
            "127.0.0.1", port, timeout=60, blocksize=1 << 16, source_address=(source, 0)
        )
        # A change is made only for a request that names one of the site's pages, and asks for a page.
        self._referrer = f"http://127.0.0.1:{port}/index.asp"
        self._cookies = {}
        if account:
            self.post("admin.asp", {"user": account, "password": dataset.PASSWORD}, status=302)

    def headers(self):
        cookies = "; ".join(f"{name}={value}" for name, value in self._cookies.items())
        return {"Referer": self._referrer, "Accept": "text/html"} | ({"Cookie": cookies} if cookies else {})

    def send(self, method, path, body=None, content_type=None, status=200):
        """Returns the body of the answer, which must have that status."""
        headers = self.headers() | ({"Content-Type": content_type} if content_type else {})
        self._connection.request(method, "/" + path, body, headers)
        answer = self._connection.getresponse()
        content = answer.read()
        if answer.status != status:
            raise BenchError(f"{path} gave status {answer.status} and ends in {content[-300:]!r}")
        for cookie in answer.headers.get_all("Set-Cookie", []):
            name, value = cookie.split(";")[0].split("=", 1)
            self._cookies[name] = value
        return content

    def get(self, path, texts=()):
        answer = self.send("GET", path)
        require_page(path, answer, texts)
        return answer

    def post(self, path, fields, texts=(), status=200):
        form = urlencode(fields, encoding=CHARSET, doseq=True).encode()
        require_page(path, self.send("POST", path, form, "application/x-www-form-urlencoded", status), texts)

    def publish(self, title, body):
        """Sends a document to all the units."""
        fields = {"title": title, "LX": dataset.TYPES[0], "LB": "1", "text_all": body, "fs": "0"}
        self.post("add_to.asp", fields | {"jieshou": [one.unit for one in dataset.UNITS]}, status=302)

    def sign_for(self, document, account):
        fields = {"look_id": document, "用户名": account, "密码": dataset.PASSWORD, "签收人": "王芳"}
        self.post("qsto.asp?tz=qt", fields, ["您已成功签收本公文"])

    def upload(self, content):
        head = b'--part\r\nContent-Disposition: form-data; name="file1"; filename="large.rar"\r\n\r\n'
        form = head + content + b"\r\n--part--\r\n"
        answer = self.send("POST", "upfile.asp", form, "multipart/form-data; boundary=part")
        require_page("upfile.asp", answer, ["上 传 成 功"])
