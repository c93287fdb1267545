addEventListener('DOMContentLoaded', () => {
  const type = document.querySelector('select[name=LX]');
  if (!type) return;
  const form = type.form;
  const colour = form.elements.title_color;

  const copyTypeKey = () => {
    const chosen = type.selectedOptions[0];
    if (chosen?.value) form.elements.LB.value = chosen.getAttribute('value2');
  };
  type.addEventListener('change', copyTypeKey);
  // Going back restores the choice of type without an event, and without the hidden key.
  form.addEventListener('submit', () => type.selectedOptions[0]?.defaultSelected || copyTypeKey());

  // The colours have no text, and a closed list does not show the background of its option.
  const showColour = () => (colour.style.backgroundColor = colour.value);
  colour.addEventListener('change', showColour);
  form.addEventListener('reset', () => setTimeout(showColour));
  addEventListener('pageshow', () => setTimeout(showColour));

  // The reset takes the choice of department back to none, and so the units of all departments are offered
  // again, as when the form was opened.
  const units = document.getElementById('selectSpan');
  if (units) {
    const unitsOfAll = units.innerHTML;
    form.addEventListener('reset', () => {
      // An answer still on its way would narrow the list again.
      if (typeof unitRequest !== 'undefined') unitRequest?.abort();
      units.innerHTML = unitsOfAll;
    });
  }
});
