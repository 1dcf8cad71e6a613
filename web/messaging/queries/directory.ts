// The organisation's users, contact search and reply templates.
import { useQuery } from '@tanstack/react-query';

import { messagingApi } from '../api';
import { smsKeys } from './keys';

export function useOrgUsers() {
  return useQuery({ queryKey: smsKeys.orgUsers, queryFn: ({ signal }) => messagingApi.getOrgUsers(signal), staleTime: 60000 });
}

export function useContactSearch(text: string) {
  return useQuery({
    queryKey: smsKeys.contactSearch(text),
    queryFn: ({ signal }) => messagingApi.searchContacts(text, signal),
    enabled: text.length >= 2,
    staleTime: 30000,
  });
}

export function useTemplates() {
  return useQuery({ queryKey: smsKeys.templates, queryFn: ({ signal }) => messagingApi.getTemplates(signal), staleTime: 300000 });
}
