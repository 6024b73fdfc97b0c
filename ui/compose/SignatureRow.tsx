// Below the body: which signature the letter carries, and changing it.
import { useState } from 'react';
import { X } from 'lucide-react';
import type { Draft, Signature } from '../model/types';
import { useI18n } from '../i18n/I18nProvider';
import { PopoverContent, PopoverRoot, PopoverTrigger } from '../components/controls';
import { signatureInBody } from '../shared/signature';
import { showToast } from '../store/port';
import { useComposeApi } from './port';

export function signaturesOffered(all: readonly Signature[], accountId: string): Signature[] {
  return [...all.filter((s) => s.accountId === accountId), ...all.filter((s) => !s.accountId)];
}

export function SignatureRow({ draft, signatures }: { draft: Draft; signatures: readonly Signature[] }) {
  const { t } = useI18n();
  const api = useComposeApi();
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState<{ name: string; body: string } | null>(null);
  const current = signatureInBody(draft.body, signatures);
  const offered = signaturesOffered(signatures, draft.accountId);
  const label = current?.name ?? (signatures.length ? t('compose.signatureNone') : t('compose.signatureEmpty'));
  const choose = (id: string) => {
    api.getState().setDraftSignature(id);
    showToast({ tone: 'success', title: t('compose.signatureSwitched') });
    setOpen(false);
  };
  const remove = () => {
    api.getState().removeDraftSignature();
    showToast({ tone: 'success', title: t('compose.signatureRemoved') });
    setOpen(false);
  };
  const create = () => {
    if (!creating || !creating.name.trim() || !creating.body.trim()) return;
    const signature: Signature = {
      id: `sig-${Date.now().toString(36)}`,
      name: creating.name.trim(),
      body: creating.body.trim(),
      accountId: draft.accountId,
      isDefault: signatures.length === 0,
      appendOnReply: true,
    };
    api.getState().saveSignature(signature);
    api.getState().setDraftSignature(signature.id);
    showToast({ tone: 'success', title: t('compose.signatureCreated') });
    setCreating(null);
    setOpen(false);
  };
  return (
    <div className="compose-signature" data-testid="compose-signature" data-compose-signature>
      <span className="compose-row-label">{t('compose.signature')}</span>
      <PopoverRoot open={open} onOpenChange={setOpen}>
        <PopoverTrigger className="compose-chip">{label}</PopoverTrigger>
        <PopoverContent className="compose-menu" align="start">
          {offered.map((s) => (
            <button key={s.id} type="button" aria-pressed={s === current} onClick={() => choose(s.id)}>
              {s.name}
              {s.isDefault ? ' ·' : ''}
            </button>
          ))}
          {current && (
            <button type="button" onClick={remove}>
              {t('compose.signatureNone')}
            </button>
          )}
          {creating ? (
            <div className="compose-menu-form">
              <input placeholder={t('settings.signatureName')} value={creating.name} onChange={(e) => setCreating({ ...creating, name: e.target.value })} />
              <textarea placeholder={t('settings.signatureBody')} value={creating.body} onChange={(e) => setCreating({ ...creating, body: e.target.value })} />
              <button type="button" disabled={!creating.name.trim() || !creating.body.trim()} onClick={create}>
                {t('compose.signatureCreate')}
              </button>
            </div>
          ) : (
            <button type="button" onClick={() => setCreating({ name: '', body: '' })}>
              {t('compose.signatureCreate')}
            </button>
          )}
        </PopoverContent>
      </PopoverRoot>
      {current && (
        <button type="button" className="compose-icon" aria-label={t('compose.signatureRemove')} onClick={remove}>
          <X size={13} />
        </button>
      )}
    </div>
  );
}
