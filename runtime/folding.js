function m(cid) {
  const style = document.getElementById(cid).style;
  style.display = style.display === 'none' ? 'block' : 'none';
}
