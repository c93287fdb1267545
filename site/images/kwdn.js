// The header holds a movie that no browser plays any more, and in whose place some draw a grey box. Without it
// the banner picture beneath shows.
(() => {
  const style = document.createElement('style');
  style.textContent = 'object[classid], object[classid] embed { display: none }';
  document.head.append(style);

  // Removed as soon as it is parsed, so that no browser asks for the movie's file either.
  const watcher = new MutationObserver(() => document.querySelector('object[classid]')?.remove());
  watcher.observe(document.documentElement, {childList: true, subtree: true});
  addEventListener('DOMContentLoaded', () => watcher.disconnect());
})();
