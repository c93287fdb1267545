// Keeps the pages' fixed look usable in today's browsers.
(() => {
  const style = document.createElement('style');
  style.textContent = `
    /* White captions stand on pale blue, and can be read only with a dark edge. Coloured text needs none. */
    .unnamed14, .unnamed141, .unnamed143a, .loginBorderB {
      text-shadow: 1px 0 1px #14508c, -1px 0 1px #14508c, 0 1px 1px #14508c, 0 -1px 1px #14508c;
    }
    .unnamed12, .unnamed142, .unnamed143, font[color]:not([color="#ffffff"]) { text-shadow: none }`;
  document.head.append(style);
})();
