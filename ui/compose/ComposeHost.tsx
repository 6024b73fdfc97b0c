// The main window's compose: docked or floating, with the way out to a window of its own.
import { isDesktop } from '../bridge/bridge';
import { openComposeWindow } from '../app/windows';
import { ComposePanel } from './ComposePanel';
import { useCompose, useComposeApi } from './port';

export function ComposeHost() {
  const api = useComposeApi();
  const open = useCompose((s) => s.composeOpen);
  const setting = useCompose((s) => s.mailbox?.settings.composeMode ?? 'dock');
  if (!open) return null;

  const popOut = async () => {
    if (!isDesktop()) return false;
    api.getState().autosaveDraft();
    const draft = api.getState().draft;
    const opened = await openComposeWindow(
      draft.id ? { kind: 'draft', draftId: draft.id, accountId: draft.accountId } : { kind: 'new', draftId: null, accountId: draft.accountId },
    );
    if (opened) api.getState().dismissCompose();
    return opened;
  };
  // No key from the draft: its first autosave gives it an id, and the panel must stay as it is.
  return <ComposePanel mode={setting === 'window' ? 'floating' : 'dock'} onPopOut={popOut} />;
}
