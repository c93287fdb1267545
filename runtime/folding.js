// Folds and unfolds the block with the id `cid`, whose bar calls this. Which blocks are open is kept with the
// page's entry in the history: a browser that loads the page anew on the way back, rather than keeping it alive,
// restores the fields, but would fold away again a sign-for form that the site refused.
function m(cid) {
  const style = document.getElementById(cid).style;
  style.display = style.display === 'none' ? 'block' : 'none';
  const unfolded = {...history.state?.unfolded, [cid]: style.display === 'block'};
  history.replaceState({...history.state, unfolded}, '');
}

addEventListener('DOMContentLoaded', () => {
  if (performance.getEntriesByType('navigation')[0]?.type !== 'back_forward') return;
  for (const [cid, unfolded] of Object.entries(history.state?.unfolded ?? {})) {
    const block = document.getElementById(cid);
    if (block) block.style.display = unfolded ? 'block' : 'none';
  }
});
