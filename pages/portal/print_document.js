// Cuts the page down to what stands between its two markers, and prints that.
function Print() {
  let inside = false;
  for (const node of [...document.body.childNodes]) {
    if (node.nodeType === Node.COMMENT_NODE) inside = node.data === 'startprint' || (inside && node.data !== 'endprint');
    if (!inside) node.remove();
  }
  window.print();
}
