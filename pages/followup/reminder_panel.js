// The panel rises a pixel a tick, stays in the corner for 500 more, and closes. Ticks of 10 ms leave a reader
// five seconds to reach its link.
const panelTick = 10;
let panelTimer;
let i = 0;

function panelCorner() {
  const panel = document.getElementById('eMeng');
  const view = document.scrollingElement;
  return {
    panel,
    top: view.scrollTop + view.clientHeight - panel.offsetHeight,
    left: view.scrollLeft + view.clientWidth - panel.offsetWidth,
  };
}

function placePanel(panel, top, left) {
  panel.style.top = `${top}px`;
  panel.style.left = `${left}px`;
}

function getMsg() {
  const {panel, top, left} = panelCorner();
  placePanel(panel, top + panel.offsetHeight + 10, left);
  panel.style.visibility = 'visible';
  panelTimer = setInterval(moveDiv, panelTick);
}

function moveDiv() {
  const {panel, top, left} = panelCorner();
  if (panel.offsetTop <= top) {
    clearInterval(panelTimer);
    panelTimer = setInterval(resizeDiv, panelTick);
  }
  placePanel(panel, panel.offsetTop - 1, left);
}

function resizeDiv() {
  if (++i > 500) closeDiv();
  const {panel, top, left} = panelCorner();
  placePanel(panel, top, left);
}

function closeDiv() {
  const panel = document.getElementById('eMeng');
  panel.style.visibility = 'hidden';
  panel.style.display = 'none';  // closed on its way up, it would keep the page longer than it is
  clearInterval(panelTimer);
}

window.onerror = () => {};
addEventListener('load', getMsg);
addEventListener('resize', () => document.getElementById('eMeng') && resizeDiv());
