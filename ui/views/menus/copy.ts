import { showToast } from '../port';

// The web view's clipboard service first; the document's copy command through a hidden field otherwise.
export async function copyText(text: string): Promise<boolean> {
  if (!text) return false;
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // refused: try the older way
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.readOnly = true;
  field.setAttribute('aria-hidden', 'true');
  field.style.position = 'fixed';
  field.style.left = '-10000px';
  field.style.top = '0';
  document.body.appendChild(field);
  try {
    field.select();
    return typeof document.execCommand === 'function' && document.execCommand('copy');
  } catch {
    return false;
  } finally {
    field.remove();
  }
}

export async function copyWithToast(text: string, t: (key: string) => string): Promise<boolean> {
  const done = await copyText(text);
  if (done) showToast({ tone: 'success', title: t('menu.copied'), description: text });
  else showToast({ tone: 'error', title: t('menu.copyFailed') });
  return done;
}
