// Restricts what can be put into a field, by its `data-filter`:
//   digits   digits only; a paste of nothing but digits replaces the value, without its leading zeros
//   number   the same, and typed leading zeros go too
//   chinese  the common Chinese characters only
(() => {
  const withoutLeadingZeros = (text) => text.replace(/^0+/, '');
  const digitsOf = (text) => text.replace(/\D/g, '');
  const filters = {
    digits: digitsOf,
    number: (text) => withoutLeadingZeros(digitsOf(text)),
    chinese: (text) => text.replace(/[^\u4E00-\u9FA5]/g, ''),
  };

  function on(type, names, handle) {
    document.addEventListener(type, (event) => {
      if (names.includes(event.target.dataset?.filter)) handle(event, event.target);
    });
  }

  function apply(event, field) {
    // An input method spells a character in Latin letters first, and must be left to finish.
    if (event.isComposing) return;
    const filter = filters[field.dataset.filter];
    if (filter(field.value) === field.value) return;
    const caret = filter(field.value.slice(0, field.selectionStart)).length;
    field.value = filter(field.value);
    field.setSelectionRange(caret, caret);
  }

  on('input', Object.keys(filters), apply);
  on('compositionend', Object.keys(filters), apply);

  const numeric = ['digits', 'number'];
  on('drop', numeric, (event) => event.preventDefault());
  on('paste', numeric, (event, field) => {
    event.preventDefault();
    const text = event.clipboardData.getData('text');
    if (/^\d+$/.test(text)) field.value = withoutLeadingZeros(text);
  });
})();
