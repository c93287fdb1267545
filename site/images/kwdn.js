// Keeps the pages' fixed look usable in today's browsers.
(() => {
  const style = document.createElement('style');
  style.textContent = `
    /* The header holds a movie that no browser plays any more, and in whose place some draw a grey box. */
    object[classid], object[classid] embed { display: none }

    /* White captions stand on pale blue, and can be read only with a dark edge. Coloured text needs none. */
    .unnamed14, .unnamed141, .unnamed143a, .loginBorderB {
      text-shadow: 1px 0 1px #14508c, -1px 0 1px #14508c, 0 1px 1px #14508c, 0 -1px 1px #14508c;
    }
    .unnamed12, .unnamed142, .unnamed143, font[color]:not([color="#ffffff"]) { text-shadow: none }`;
  document.head.append(style);

  // The movie is removed as soon as it is parsed. Firefox may have asked for its file by then, and gets an empty one.
  const watcher = new MutationObserver(() => document.querySelector('object[classid]')?.remove());
  watcher.observe(document.documentElement, {childList: true, subtree: true});
  addEventListener('DOMContentLoaded', () => watcher.disconnect());
})();
