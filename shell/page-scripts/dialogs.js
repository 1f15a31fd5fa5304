// Native message boxes for window.alert; window.confirm asks the dialog service.
(invoke) => {
  window.alert = function alert(message) {
    const text = arguments.length === 0 ? '' : String(message);
    invoke('dialog.message', { message: text }).catch(() => {});
  };

  window.confirm = async function confirm(message) {
    const text = arguments.length === 0 ? '' : String(message);
    return invoke('dialog.confirm', { message: text });
  };
}
